/*
 * Builds the session's timeline by reading each listed wave file's header in list order, giving
 * each usable file a start time and an exact sample count. Recording entries, keyed by the time in
 * a file's name, carry the running end that the next continuation part starts from, and mark a
 * recording whose part could not be used. place() then sorts the files by start and trims any
 * overlaps. cover() binary-searches the kept files to split a time range into file pieces and
 * gaps, and recordingEnd() reports where a recording's kept audio stops.
 */
#include "input/wave_timeline.h"

#include <algorithm>
#include <map>

#include "input/wave_file.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "sessions/refused_file.h"

namespace orv {
namespace {

// The name of a listed wave file without its data directory.
std::string_view baseName(const std::string& path) {
    // Both '/' and '\\' count as separators, so only what follows the last of either is kept; with
    // neither, the whole path is the name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string_view(path)
                                      : std::string_view(path).substr(slash + 1);
}

void printTime(platform::Console& out, SampleTime s, const char* end) {
    platform::SystemTime t;
    // Goes back to 100 ns ticks so the platform's calendar conversion can split the sample time
    // into date and clock fields.
    platform::fileTimeToSystemTime(toFileTime(s), t);
    out.print("%04u-%02u-%02u %02u:%02u:%02u.%02u%s", t.year, t.month, t.day, t.hour, t.minute,
              t.second, t.milliseconds, end);
}

// A recording as its parts are met in list order.
struct Recording {
    std::uint32_t id = 0;
    SampleTime end = 0;   // where its next continuation part starts
    bool broken = false;  // a part could not be used: the parts after it cannot be placed
};

}  // namespace

WaveTimeline::WaveTimeline(const SessionRecord& session, platform::Console& out) {
    // Only a triggered session numbers its recordings; otherwise every file gets recording 0, and
    // recordingEnd covers the whole session.
    const bool triggered = session.triggerOn != 0;
    // The pre-record length in seconds, as samples: 2 s is 2 × 10,000,000 ticks of 100 ns, which
    // toSampleTime turns into 96000 samples.
    const SampleTime preRecord =
        toSampleTime(std::uint64_t{session.triggerPreRecordLength} * platform::kTicksPerSecond);
    // The recordings by the time in their first part's name; the latest of a time counts.
    std::map<platform::FileTime, Recording> recordings;
    std::uint32_t nextRecording = 0;
    bool anyFailed = false;
    for (std::uint32_t i = 0; i < session.waveFileCount(); ++i) {
        const std::string& listed = session.waveFiles[i];
        const std::string_view name = baseName(listed);
        WaveName stamp;
        if (!parseWaveName(name, stamp)) {
            out.print("ERR: %s is not a recording - skipped\r\n", listed.c_str());
            continue;
        }
        Recording* recording = nullptr;
        if (stamp.startsRecording) {
            // Map nodes never move, so this pointer stays valid while later files insert other
            // entries. Reassigning resets broken and takes a new id, so a repeated start time
            // begins a fresh recording.
            recording = &recordings[stamp.time];
            *recording = Recording{triggered ? nextRecording++ : 0, 0, false};
            const SampleTime named = toSampleTime(stamp.time);
            // A start part begins the pre-record length before its named time, clamped at 0: a
            // name at sample 480000 with 96000 of pre-record starts at 384000.
            recording->end = named > preRecord ? named - preRecord : 0;
        } else {
            const auto found = recordings.find(stamp.time);
            if (found == recordings.end()) {
                // A part without its first part starts where its name says.
                recording = &recordings[stamp.time];
                *recording = Recording{triggered ? nextRecording++ : 0, 0, false};
                const SampleTime named = toSampleTime(stamp.time);
                recording->end = named > preRecord ? named - preRecord : 0;
            } else {
                recording = &found->second;
            }
            // A continuation starts where the part before it ends, so once a part's sample count
            // is unknown, no later part of that recording can be placed.
            if (recording->broken) {
                out.print("ERR: %s follows an unusable part of its recording - skipped\r\n",
                          listed.c_str());
                ++unusable_;
                continue;
            }
        }

        // Opened without blocking, regular files only: a FIFO in its place is refused, not
        // waited on. It stays open only while its header is read.
        int error = 0;
        platform::File file;
        std::uint64_t fileSize = 0;
        const platform::ReadResult opened =
            platform::openRegularFile(session.sessionPath + listed, file, fileSize, &error);
        WaveAudio audio;
        bool usable = false;
        if (opened != platform::ReadResult::Ok) {
            if (!reportRefusedFile(opened, listed, out)) {
                out.print("ERR: Unable to open %s : %s\r\n", listed.c_str(),
                          platform::errorText(error).c_str());
            }
        } else if (!readWaveAudio(file, audio)) {
            out.print("ERR: %s has no valid wave header\r\n", listed.c_str());
        } else {
            if (audio.sizeMismatch)
                out.print("\rERR: File size mismatch on %s\r\n", listed.c_str());
            usable = isAnalysableFormat(audio.format);
            if (!usable) {
                out.print("ERR: %s is not 48 kHz 16-bit mono PCM audio\r\n", listed.c_str());
            }
        }
        // Every failure path ends here: the file counts as unusable and marks its recording
        // broken, so its continuation parts are skipped rather than placed too early.
        if (!usable) {
            out.print("ERR: %s skipped - the records of its time take no audio\r\n",
                      listed.c_str());
            recording->broken = true;
            anyFailed = true;
            ++unusable_;
            continue;
        }

        TimelineFile f;
        f.name = listed;
        f.listIndex = i;
        f.dataOffset = audio.dataOffset;
        // Integer division drops any trailing partial sample.
        f.samples = audio.dataBytes / kBytesPerSample;
        f.start = recording->end;
        f.recording = recording->id;
        // The next continuation part of this recording starts exactly where this one ends.
        recording->end = f.end();
        out.print("%.*s - ", static_cast<int>(name.size()), name.data());
        // Printed before place(), so this shows where the file sits, including any part that an
        // earlier file turns out to cover.
        printTime(out, f.start, " -> ");
        printTime(out, f.end(), "\r\n");
        files_.push_back(std::move(f));
    }
    if (anyFailed && files_.empty())
        out.print("Raw Data Disabled - Error Opening PCM Data file\r\n");
    // Sorting and trimming wait until every file is read, since a later-listed file may start
    // earlier.
    place();
}

WaveTimeline WaveTimeline::fromFiles(std::vector<TimelineFile> files) {
    WaveTimeline t;
    t.files_ = std::move(files);
    t.place();
    return t;
}

void WaveTimeline::place() {
    // Ties at one start fall back to list order, so the earlier-listed file keeps the shared audio
    // and the later one is trimmed.
    std::stable_sort(files_.begin(), files_.end(),
                     [](const TimelineFile& a, const TimelineFile& b) {
                         return a.start != b.start ? a.start < b.start : a.listIndex < b.listIndex;
                     });
    kept_.clear();
    SampleTime coveredUntil = 0;
    for (std::uint32_t i = 0; i < files_.size(); ++i) {
        TimelineFile& f = files_[i];
        // Example: A starts at 0 with 100 samples, so coveredUntil becomes 100. B starts at 80
        // with 50 samples, so skipped is 20 and coveredUntil becomes 130. C starts at 90 with 30
        // samples, so skipped is min(30, 40) = 30, and C is left out of kept_.
        f.skipped = std::min(f.samples, coveredUntil > f.start ? coveredUntil - f.start : 0);
        if (f.skipped == f.samples) continue;
        kept_.push_back(i);
        // A kept file always ends past the old coveredUntil, so the ends in kept_ strictly rise,
        // which cover's binary search needs.
        coveredUntil = f.end();
    }
}

void WaveTimeline::cover(SampleTime t0, SampleTime t1, std::vector<TimelinePiece>& out) const {
    out.clear();
    // The first kept file that ends after t0 (kept parts follow one another, so their ends
    // increase).
    auto it =
        std::upper_bound(kept_.begin(), kept_.end(), t0,
                         [this](SampleTime t, std::uint32_t k) { return t < files_[k].end(); });
    // When t0 >= t1 the loop never runs, and out stays empty.
    for (SampleTime t = t0; t < t1;) {
        TimelinePiece p;
        p.start = t;
        // A gap is made when no kept file remains, or when the next one's kept audio starts after
        // t; it runs up to that start or to t1, whichever comes first.
        if (it == kept_.end() || files_[*it].keptStart() > t) {
            const SampleTime next = it == kept_.end() ? t1 : std::min(t1, files_[*it].keptStart());
            p.gap = true;
            p.samples = next - t;
        } else {
            const TimelineFile& f = files_[*it];
            p.file = *it;
            // The offset counts from the file's own start, and t is never before keptStart here.
            // With A at [0,100) and B starting at 80 with 30 kept samples from 100, cover(50, 150)
            // gives A offset 50 for 50 samples, B offset 20 for 30 samples, then a 20-sample gap.
            p.offset = t - f.start;
            p.samples = std::min(t1, f.end()) - t;
            ++it;
        }
        t += p.samples;
        out.push_back(p);
    }
}

SampleTime WaveTimeline::recordingEnd(std::uint32_t recording) const {
    SampleTime end = 0;
    // Files that place() dropped entirely are not in kept_, so they never extend a recording's
    // end.
    for (std::uint32_t k : kept_) {
        if (files_[k].recording == recording) end = std::max(end, files_[k].end());
    }
    return end;
}

}  // namespace orv
