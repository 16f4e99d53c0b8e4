// The gate that gives each 100 ms level record its audio, placed by time: the period that
// ends at the record's time t takes the samples of [t - 0.1 s, t) from the session's wave
// files (WaveTimeline). A record whose period the files do not cover whole takes none, so a
// gap in the records or in the audio costs only its own periods.
//
// Audio is never read here: the cursor hands out positions in the files (AudioSpans), and
// whoever analyses a period reads it from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "input/level_data.h"
#include "input/wave_file.h"
#include "input/wave_timeline.h"
#include "platform/civil_time.h"
#include "platform/console.h"
#include "sessions/session_record.h"

namespace orv {

// The time that ends a record's 100 ms: date and hour of its file's header, minute, second
// and tenth of the record. False when these do not make a valid time.
bool recordEndTime(const DataFileHeader& header, const LevelRecord& r, platform::FileTime& out);

class WaveCursor {
public:
    // Places the session's wave files (printing a line for each). `preRollPeriods`: how much
    // audio before a stretch of periods precedingAudio hands out.
    WaveCursor(const SessionRecord& session, std::size_t preRollPeriods, platform::Console& out);

    struct Decision {
        bool accepted = false;
        // Triggered sessions: the block gathered so far ends before this record (the record
        // lies outside every recording, or starts another recording).
        bool endsBlock = false;
        // The accepted period directly follows the last accepted one in the audio of the
        // same recording (no gap in the records or the audio between them).
        bool continuesAudio = false;
        platform::FileTime end = 0;  // the record's time, when accepted
    };

    // Gates the record's 100 ms of audio. When accepted, `period` holds its 4800 samples.
    Decision gate(const LevelRecord& r, const DataFileHeader& header, AudioSpans& period);

    // The audio just before the last accepted period, in whole periods, at most
    // preRollPeriods of them, from its recording and without a gap (empty at the start of a
    // recording or after a gap in the audio), and a range mark for each of its periods (the
    // record's own where one was accepted, else the last accepted period's).
    void precedingAudio(AudioSpans& audio, std::vector<std::uint32_t>& marks);

    // When the recording of the last accepted period goes on after it: the file that holds
    // the rest (its listed name) and the end of that period. False otherwise.
    bool recordingGoesOn(std::string& file, platform::FileTime& from) const;

    const WaveTimeline& timeline() const { return timeline_; }

private:
    // The source of a timeline file, shared by the blocks that take its audio (the file is
    // opened only while their samples are read).
    std::shared_ptr<const WaveSource> source(std::uint32_t file);
    // Appends the pieces (no gaps) to `spans`; false when a file cannot be opened.
    bool appendPieces(const std::vector<TimelinePiece>& pieces, std::size_t first,
                      AudioSpans& spans);

    const SessionRecord& session_;
    platform::Console& out_;
    const bool triggered_;
    const std::uint64_t preRollSamples_;
    WaveTimeline timeline_;

    std::vector<std::weak_ptr<const WaveSource>> sources_;
    std::vector<std::shared_ptr<const WaveSource>> current_;  // files of the last period
    std::vector<TimelinePiece> pieces_;                       // reused for every record

    bool wasAccepted_ = false;  // the last record gated was accepted
    bool hasLast_ = false;      // a period has been accepted
    SampleTime lastStart_ = 0;  // the last accepted period
    std::uint32_t lastRecording_ = 0;
    std::uint32_t lastMark_ = 0;
    // Range marks of the recently accepted periods, by their start, oldest first.
    std::deque<std::pair<SampleTime, std::uint32_t>> marks_;
};

}  // namespace orv
