// The wave files of a session placed in time: each usable file with its start, its exact
// number of samples and the part of it that earlier files do not already cover, in time
// order. Whoever takes audio for a stretch of time (the gate of the level records, the cutting
// of clips) asks the timeline which files and samples cover it; a stretch that no file covers
// is reported as a gap and never filled.
//
// Placement: a file that starts a recording (date, separator, time, ".wav") starts at the time
// in its name less the session's pre-record length; a continuation part (more text after the
// time) starts where the parts of the same recording before it end, by their exact sample
// counts. Where a file starts before an earlier file ends, its audio up to that end is left
// out (the earlier file's audio is kept).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/civil_time.h"
#include "platform/console.h"
#include "sessions/session_record.h"

namespace orv {

// A time as a count of 48 kHz samples since 1601-01-01 00:00 (the FileTime epoch). Every time
// audio is placed by (a whole second of a file name, the 100 ms of a level record, a file's
// start plus its samples) is a whole number of samples.
using SampleTime = std::uint64_t;
inline constexpr std::uint64_t kSamplesPerTick = 3;  // 3 samples every 625 ticks of 100 ns
inline constexpr std::uint64_t kTicksPerThreeSamples = 625;
inline SampleTime toSampleTime(platform::FileTime t) {
    return t / kTicksPerThreeSamples * kSamplesPerTick +
           t % kTicksPerThreeSamples * kSamplesPerTick / kTicksPerThreeSamples;
}
inline platform::FileTime toFileTime(SampleTime s) {
    return s / kSamplesPerTick * kTicksPerThreeSamples +
           s % kSamplesPerTick * kTicksPerThreeSamples / kSamplesPerTick;
}

struct TimelineFile {
    std::string name;              // as listed in the session (data directory and name)
    std::uint32_t listIndex = 0;   // in the session's waveFiles
    std::uint64_t dataOffset = 0;  // byte offset of its first sample
    std::uint64_t samples = 0;     // whole 16-bit samples of audio
    SampleTime start = 0;          // time of its first sample
    std::uint64_t skipped = 0;     // samples at its start that earlier files already cover
    // Files of one recording share it: in a triggered session a recording is a file that
    // starts one and its continuation parts; an untriggered session is one recording.
    std::uint32_t recording = 0;

    SampleTime end() const { return start + samples; }
    SampleTime keptStart() const { return start + skipped; }
};

// A stretch of [t0, t1): the samples [offset, offset + samples) of a file, or a gap.
struct TimelinePiece {
    bool gap = false;
    std::uint32_t file = 0;  // index in WaveTimeline::files(); not for a gap
    SampleTime start = 0;
    std::uint64_t samples = 0;
    std::uint64_t offset = 0;
};

class WaveTimeline {
public:
    WaveTimeline() = default;
    // Reads the header of every listed wave file (each opened and closed in turn), in list
    // order, and prints for each "<name> - <start> -> <end>" or what is wrong with it; a file
    // that cannot be used is named and costs only its own audio.
    WaveTimeline(const SessionRecord& session, platform::Console& out);

    // The usable files in time order (of their start, then of the list).
    const std::vector<TimelineFile>& files() const { return files_; }
    bool empty() const { return files_.empty(); }
    // How many recordings' files could not be used (their audio is lost, and was named).
    std::uint32_t unusableFiles() const { return unusable_; }

    // The audio of [t0, t1) in time order: file pieces, and a gap piece for every stretch that
    // no file covers. Clears `out` first.
    void cover(SampleTime t0, SampleTime t1, std::vector<TimelinePiece>& out) const;
    // Where the audio of the recording `recording` ends (0 when it has none).
    SampleTime recordingEnd(std::uint32_t recording) const;

    // Places files already read (for tests and tools): `files` with name, listIndex,
    // samples, start and recording set, in any order; sorts them and sets `skipped`.
    static WaveTimeline fromFiles(std::vector<TimelineFile> files);

private:
    void place();

    std::vector<TimelineFile> files_;
    std::vector<std::uint32_t> kept_;  // files with a kept part, in time order
    std::uint32_t unusable_ = 0;
};

}  // namespace orv
