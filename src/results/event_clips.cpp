/*
 * Cuts WAV clips of noise events from the session's wave files. write uses held to measure each
 * event's audio, keeps the loudest events of each day, and gets each chosen event's window from
 * window and its gap-free audio from run. One ClipWriter then copies the audio of all clips and
 * keeps the last source file open across pieces.
 */
#include "results/event_clips.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "input/wave_file.h"
#include "platform/directory.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/path.h"

namespace orv {
namespace {

// Copies the pieces' samples into a new clip file; on failure the reason, and no file.
class ClipWriter {
public:
    bool write(const std::string& path, const std::vector<AudioPiece>& pieces,
               std::string& reason) {
        // The data size in the WAV header is the total of all pieces' samples, converted to bytes.
        std::uint64_t samples = 0;
        for (const AudioPiece& p : pieces) samples += p.samples;
        const auto bytes = static_cast<std::uint32_t>(samples * kBytesPerSample);
        int error = 0;
        platform::File out = platform::createResultFile(path, &error);
        bool ok = out.valid();
        if (ok) {
            const auto header = waveHeader(bytes);
            // The header must be written in full before any sample is copied.
            ok = out.write(header.data(), header.size(), &error) == header.size();
        }
        for (std::size_t i = 0; ok && i < pieces.size(); ++i)
            ok = copy(pieces[i], out, error, reason);
        // The close result counts too, so an error reported at close fails the clip.
        if (ok) ok = (error = out.close()) == 0;
        if (ok) return true;
        // A reason set by copy is kept; otherwise the last error code is turned into text.
        if (reason.empty()) reason = platform::errorText(error);
        if (out.valid()) out.close();
        // Removes whatever was written, so no partial clip file is left.
        platform::deleteFile(path);
        return false;
    }

private:
    bool copy(const AudioPiece& p, platform::File& out, int& error, std::string& reason) {
        // The open source is reused while pieces come from the same file. openPath_ is cleared
        // first so a failed open cannot leave a stale match.
        if (p.path != openPath_) {
            openPath_.clear();
            source_ = platform::openForRead(p.path, &error);
            if (!source_.valid()) {
                reason = p.path + " cannot be read (" + platform::errorText(error) + ")";
                return false;
            }
            openPath_ = p.path;
        }
        // The copy buffer is 262,144 bytes.
        buffer_.resize(1U << 18);
        std::uint64_t left = p.samples * kBytesPerSample;
        for (std::uint64_t at = p.offset; left > 0;) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_.size()));
            // A short read with no error code means the wave file is shorter than its placement
            // expects.
            if (source_.readAt(at, buffer_.data(), n, &error) != n) {
                reason = p.path + " cannot be read (" +
                         (error != 0 ? platform::errorText(error) : std::string("it ended early")) +
                         ")";
                return false;
            }
            // A failed output write leaves reason empty, so write falls back to the error text.
            if (out.write(buffer_.data(), n, &error) != n) return false;
            at += n;
            left -= n;
        }
        return true;
    }

    std::string openPath_;
    platform::File source_;
    std::vector<char> buffer_;
};

// Samples of [from, to) that audio holds.
std::uint64_t held(const WaveTimeline& audio, SampleTime from, SampleTime to,
                   std::vector<TimelinePiece>& pieces) {
    // Gap pieces count as zero samples.
    audio.cover(from, to, pieces);
    std::uint64_t n = 0;
    for (const TimelinePiece& p : pieces) n += p.gap ? 0 : p.samples;
    return n;
}

}  // namespace

std::pair<SampleTime, SampleTime> EventClips::window(const NoiseEvent& e) {
    const SampleTime start = toSampleTime(e.start);
    // Near sample 0 the start margin is cut short instead of underflowing.
    SampleTime from = start > kMarginSamples ? start - kMarginSamples : 0;
    const SampleTime to = toSampleTime(e.endTime()) + kMarginSamples;
    // A 10 s event spans 14 s with its margins, well under 60 s, so it keeps the whole span.
    if (to - from <= kLongestSamples) return {from, to};
    const SampleTime max = toSampleTime(e.maxAt);
    // Centres 60 s on the maximum, clamped into [from, to). With a span of 0 to 200 s and the
    // maximum at 190 s, 160 s clamps to 140 s, giving [140 s, 200 s).
    from = std::clamp(max > kLongestSamples / 2 ? max - kLongestSamples / 2 : 0, from,
                      to - kLongestSamples);
    return {from, from + kLongestSamples};
}

std::vector<AudioPiece> EventClips::run(const WaveTimeline& audio, const std::string& sessionPath,
                                        SampleTime from, SampleTime to, SampleTime at) {
    std::vector<AudioPiece> out;
    // An `at` outside [from, to) gives an empty run.
    if (at < from || at >= to) return out;
    std::vector<TimelinePiece> pieces;
    audio.cover(from, to, pieces);
    // The piece that holds `at`, then its neighbours up to the gaps on either side.
    std::size_t i = 0;
    while (i < pieces.size() && pieces[i].start + pieces[i].samples <= at) ++i;
    // An `at` that falls in a gap, or past every piece, also gives an empty run.
    if (i == pieces.size() || pieces[i].gap) return out;
    std::size_t first = i, last = i;
    while (first > 0 && !pieces[first - 1].gap) --first;
    while (last + 1 < pieces.size() && !pieces[last + 1].gap) ++last;
    for (std::size_t k = first; k <= last; ++k) {
        const TimelineFile& f = audio.files()[pieces[k].file];
        // The byte position is the file's data offset plus the piece's sample offset times the
        // bytes per sample.
        out.push_back({sessionPath + f.name, f.dataOffset + pieces[k].offset * kBytesPerSample,
                       pieces[k].samples});
    }
    return out;
}

std::string EventClips::fileName(const NoiseEvent& e) {
    platform::SystemTime t;
    platform::fileTimeToSystemTime(e.start, t);
    char name[40];
    // Only the tenth of a second is kept: 12:58:30.450 gives ".4".
    std::snprintf(name, sizeof name, "%04u%02u%02u_%02u%02u%02u.%u.wav", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.milliseconds / 100U);
    return name;
}

ClipSummary EventClips::write(std::vector<NoiseEvent>& events, const WaveTimeline& audio,
                              const std::string& sessionPath, std::uint32_t perDay,
                              const std::string& outputDir, const std::string& sessionName,
                              RunResults& run) {
    std::vector<TimelinePiece> pieces;
    const std::string dir = outputDir + kClipsDirectory + platform::kPathSeparator + sessionName;
    // Per calendar day (of the start), the events with audio, highest maximum first.
    std::map<platform::FileTime, std::vector<NoiseEvent*>> days;
    // Dividing the start by a day's ticks gives the number of the day it falls in, and the map
    // keys on that number.
    constexpr platform::FileTime kDay = 86400ULL * platform::kTicksPerSecond;
    for (NoiseEvent& e : events) {
        const SampleTime from = toSampleTime(e.start), to = toSampleTime(e.endTime());
        const std::uint64_t n = held(audio, from, to, pieces);
        // If 100 of an event's 480 samples are held, its audio is Part; if all are held it is
        // Whole; if none, None.
        e.audio = n == 0 ? EventAudio::None : n == to - from ? EventAudio::Whole : EventAudio::Part;
        if (e.audio != EventAudio::None) days[e.start / kDay].push_back(&e);
    }
    ClipSummary summary;
    ClipWriter writer;
    bool madeDir = false;
    for (auto& [day, list] : days) {
        // The sort is stable, so events with equal maxima keep their detection order when the list
        // is cut.
        std::stable_sort(list.begin(), list.end(), [](const NoiseEvent* a, const NoiseEvent* b) {
            return a->lmax > b->lmax;
        });
        // A perDay of 0 leaves no event with a clip.
        if (list.size() > perDay) list.resize(perDay);
        // The kept events are sorted back into start order before their clips are written.
        std::sort(list.begin(), list.end(),
                  [](const NoiseEvent* a, const NoiseEvent* b) { return a->start < b->start; });
        for (NoiseEvent* e : list) {
            const auto [from, to] = window(*e);
            // The audio around the maximum (the last sample of its record's 100 ms); where the
            // maximum has none, the event's first audio.
            SampleTime at = toSampleTime(e->maxAt) - 1;
            // The maximum's sample has no audio, so the first held sample of the event is used
            // instead.
            if (held(audio, at, at + 1, pieces) == 0) {
                audio.cover(toSampleTime(e->start), toSampleTime(e->endTime()), pieces);
                for (const TimelinePiece& p : pieces)
                    if (!p.gap) {
                        at = p.start;
                        break;
                    }
            }
            const std::vector<AudioPiece> clip = EventClips::run(audio, sessionPath, from, to, at);
            // An event whose chosen sample has no run of audio gets no clip and no message.
            if (clip.empty()) continue;
            if (!madeDir) {
                // The directories are made once, and only when a first clip is about to be
                // written.
                madeDir = true;  // errors are left to the file creation that follows
                platform::makeDirectory(outputDir + kClipsDirectory);
                platform::makeDirectory(dir);
            }
            const std::string name = fileName(*e);
            const std::string path = dir + platform::kPathSeparator + name;
            std::string reason;
            if (!writer.write(path, clip, reason)) {
                run.out.print("ERR: Unable to write %s : %s\r\n", path.c_str(), reason.c_str());
                // The failed clip is reported and the run marked lost; the remaining events still
                // get their clips.
                run.markLost();
                continue;
            }
            run.record.addFile(path);
            e->clip = std::string(kClipsDirectory) + "/" + sessionName + "/" + name;
            ++summary.clips;
            for (const AudioPiece& p : clip) summary.bytes += p.samples * kBytesPerSample;
            // Each clip also counts the 44 bytes of its WAV header.
            summary.bytes += 44;
        }
    }
    return summary;
}

}  // namespace orv
