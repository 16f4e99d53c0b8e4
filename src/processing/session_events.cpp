/*
 * Carries a session's noise events from detection to output. The constructor chooses C or A
 * weighted levels and builds its own wave timeline only when it must place the wave files itself.
 * finish ends detection, cuts clips from the session's own timeline or else from the gate's, then
 * writes the event rows and a console summary.
 */
#include "processing/session_events.h"

#include "level_library/fweight.h"
#include "results/event_clips.h"

namespace orv {

SessionEvents::SessionEvents(const ProcessingSettings& settings, const SessionRecord& session,
                             EventResultsWriter& file, std::string sessionFileName, RunResults& run,
                             bool placeWaveFiles)
    : settings_(settings),
      session_(session),
      file_(file),
      name_(std::move(sessionFileName)),
      run_(run),
      useC_(settings.generalWeighting == SlmLibrary::FWeight::C),
      detector_(settings.eventThresholdDb, settings.eventMinSeconds) {
    // No timeline is built when the gate places the audio or the session has no wave files, so
    // finish then falls back to the gate's timeline.
    if (!placeWaveFiles || session.waveFileCount() == 0) return;
    audio_.emplace(session, run.out);
    // A wave file that cannot be used costs the clips of its audio.
    if (audio_->unusableFiles() != 0) run.markLost();
}

void SessionEvents::finish(const WaveTimeline* gateTimeline) {
    detector_.finish();
    std::vector<NoiseEvent>& events = detector_.events();
    ClipSummary clips;
    const WaveTimeline* audio = audio_ ? &*audio_ : gateTimeline;
    if (audio != nullptr && session_.waveFileCount() != 0) {
        // EventClips::write sets each event's audio coverage and clip path, so it runs before
        // writeRows receives the events.
        clips = EventClips::write(events, *audio, session_.sessionPath, settings_.eventClipsPerDay,
                                  settings_.outputDir, name_, run_);
    }
    // Rows are handed over even when no clip could be cut.
    file_.writeRows(events);
    // Bytes are shown in decimal megabytes: 2,000,044 bytes prints "2.0 MB".
    run_.out.print("MSG: %zu noise events, %u audio clips (%.1f MB)\r\n", events.size(),
                   clips.clips, static_cast<double>(clips.bytes) / 1e6);
}

}  // namespace orv
