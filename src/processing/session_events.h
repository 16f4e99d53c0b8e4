// The noise events of one session: found in the record pass from the level records of the
// general weighting, and at the session's end their clips, cut from the session's wave files
// as the wave timeline places them, and the events file written.
#pragma once

#include <optional>
#include <string>

#include "config/processing_settings.h"
#include "input/level_data.h"
#include "input/wave_timeline.h"
#include "processing/event_detector.h"
#include "results/event_results.h"
#include "results/run_results.h"
#include "sessions/session_record.h"

namespace orv {

class SessionEvents {
public:
    // `file` may be closed (it could not be created): the clips are written all the same.
    // `sessionFileName`: the name the session's result files carry. `nameWaveFiles`: the wave
    // files are named on the console as they are placed (else the audio gate names them).
    SessionEvents(const ProcessingSettings& settings, const SessionRecord& session,
                  EventResultsWriter& file, std::string sessionFileName, RunResults& run,
                  bool nameWaveFiles);

    // Before the records of a data file.
    void beginFile(const DataFileHeader& header) { hourKnown_ = hourStart(header, hourStart_); }
    // One record of the record pass; `breaks`: it does not follow the record before it.
    void step(const LevelRecord& r, bool breaks) {
        const float level = useC_ ? r.splC : r.splA;
        if (detector_.idle(level)) return;  // most records: nothing to do
        if (!hourKnown_ || r.minute > 59 || r.second > 59 || r.tenth > 9) {
            detector_.interrupt();
            return;
        }
        const platform::FileTime end =
            hourStart_ + (r.minute * 600U + r.second * 10U + r.tenth) * kTicksPerPeriod;
        detector_.step(end, level, useC_ ? r.leqC : r.leqA, breaks);
    }

    // The end of the session: writes the clips, the events file's rows and the console line.
    void finish();

private:
    const ProcessingSettings& settings_;
    const SessionRecord& session_;
    EventResultsWriter& file_;
    const std::string name_;
    RunResults& run_;
    const bool useC_;
    EventDetector detector_;
    std::optional<WaveTimeline> audio_;  // none without wave files
    bool hourKnown_ = false;             // the data file's date and hour are a time
    platform::FileTime hourStart_ = 0;
};

}  // namespace orv
