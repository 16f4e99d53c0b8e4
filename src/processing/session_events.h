// The noise events of one session: found in the record pass from the level records of the
// general weighting, their audio placed as the audio gate accepts it, and at the session's
// end their clips and the events file written.
#pragma once

#include <cstdint>
#include <string>

#include "config/processing_settings.h"
#include "input/level_data.h"
#include "input/placed_audio.h"
#include "processing/event_detector.h"
#include "results/event_results.h"
#include "results/run_results.h"
#include "sessions/session_record.h"

namespace orv {

class SessionEvents {
public:
    // `file` may be closed (it could not be created): the clips are written all the same.
    // `sessionFileName`: the name the session's result files carry.
    SessionEvents(const ProcessingSettings& settings, const SessionRecord& session,
                  EventResultsWriter& file, std::string sessionFileName, RunResults& run);

    // One record of the record pass; `breaks`: it does not follow the record before it.
    void step(const LevelRecord& r, const DataFileHeader& header, bool breaks) {
        if (header.year != hourKey_[0] || header.month != hourKey_[1] ||
            header.day != hourKey_[2] || header.hour != hourKey_[3])
            newHour(header);
        if (!hourKnown_ || r.minute > 59 || r.second > 59 || r.tenth > 9) {
            detector_.interrupt();
            return;
        }
        const platform::FileTime end =
            hourStart_ + (r.minute * 600U + r.second * 10U + r.tenth) * kTicksPerPeriod;
        detector_.step(end, useC_ ? r.splC : r.splA, useC_ ? r.leqC : r.leqA, breaks);
    }

    // Where the audio gate reports the audio it places.
    PlacedAudio& audio() { return audio_; }

    // The end of the session: writes the clips, the events file's rows and the console line.
    void finish();

private:
    void newHour(const DataFileHeader& header);

    const ProcessingSettings& settings_;
    EventResultsWriter& file_;
    const std::string name_;
    RunResults& run_;
    const bool useC_;
    EventDetector detector_;
    PlacedAudio audio_;
    std::uint16_t hourKey_[4] = {0, 0, 0, 0};  // year, month, day, hour of hourStart_
    bool hourKnown_ = false;
    platform::FileTime hourStart_ = 0;
};

}  // namespace orv
