// An audio block: the audio of a run of accepted 100 ms records, gathered by the session
// driver and analysed as one piece by a worker (normally one statistics interval).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/level_data.h"
#include "input/wave_file.h"
#include "platform/civil_time.h"

namespace orv {

// What a block keeps of each accepted record besides its audio.
struct BlockPeriod {
    platform::SystemTime time;   // end of the period (the tenth in milliseconds, x 100)
    platform::FileTime end = 0;  // the same as a time
    float battery = 0.0F;        // the record's battery reading
    std::uint32_t status = 0;    // 1: the record was overloaded
    std::uint32_t header = 0;    // index of its data file's header in AudioBlock::headers
};

// A stretch of a block whose periods follow one another in the audio. A gap in the records or
// in the audio between two periods starts a new run.
struct AudioRun {
    std::size_t firstPeriod = 0;
    // Its first period directly follows the last period gated before it, in the audio of the
    // same recording (for a block's first run: the last period of the block before).
    bool continuesAudio = false;
    // The audio just before its first period, from the same recording without a gap (the
    // records of that audio may be missing), and a range mark per period; empty at the start
    // of a recording.
    AudioSpans preRoll;
    std::vector<std::uint32_t> preRollMarks;
};

struct AudioBlock {
    // Blocks of a session are numbered from 0 in the order they are dispatched; results
    // are written in that order.
    std::uint64_t sequence = 0;
    // Date and hour of the data file, minute and second of the last record offered to the
    // block, accepted or not, and its tenth of a second in the milliseconds field.
    platform::SystemTime time;
    AudioSpans audio;                     // 4800 samples per accepted record
    std::vector<std::uint32_t> marks;     // per accepted record: 1 = other gain range
    std::vector<BlockPeriod> periods;     // per accepted record
    std::vector<DataFileHeader> headers;  // of the data files the records came from
    std::vector<AudioRun> runs;           // the first starts at period 0
    // False for the audio after the last statistics boundary of a session: its interval has
    // not ended, so it gives no band statistics, only its complete short-Leq intervals and
    // its raw levels.
    bool statisticsComplete = true;
    float minBattery = 15.0F;       // lowest battery reading of the accepted records
    float temperature = 0.0F;       // of the data file, at dispatch
    std::uint32_t statusFlags = 0;  // OR of the accepted records' status

    std::size_t periodCount() const { return marks.size(); }
    std::uint64_t sampleCount() const { return std::uint64_t{marks.size()} * kPeriodSamples; }

    // The end of the block's audio as "dd/mm/yyyy hh:mm:ss.t", to name the block in messages.
    std::string endText() const;

    // Stamps the block with a record offered to it.
    void stamp(const LevelRecord& r, const DataFileHeader& header);
    // Adds an accepted record (stamped first) whose period ends at `end`, and its audio.
    void add(const LevelRecord& r, const DataFileHeader& header, const AudioSpans& period,
             platform::FileTime end);
};

}  // namespace orv
