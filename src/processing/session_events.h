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
    // `sessionFileName`: the name the session's result files carry. `placeWaveFiles`: no audio
    // gate runs, so the events place the session's wave files themselves (and name them on
    // the console); else the clips are cut from the gate's timeline.
    SessionEvents(const ProcessingSettings& settings, const SessionRecord& session,
                  EventResultsWriter& file, std::string sessionFileName, RunResults& run,
                  bool placeWaveFiles);

    // Before the records of a data file.
    void beginFile(const DataFileHeader& header) { hourKnown_ = hourStart(header, hourStart_); }
    // One record of the record pass; `breaks`: it does not follow the record before it.
    void step(const LevelRecord& r, bool breaks) {
        const float level = useC_ ? r.splC : r.splA;
        if (detector_.idle(level)) return;  // most records: nothing to do
        if (!hourKnown_) {
            detector_.interrupt();
            return;
        }
        const platform::FileTime end =
            hourStart_ + (r.minute * 600U + r.second * 10U + r.tenth) * kTicksPerPeriod;
        detector_.step(end, level, useC_ ? r.leqC : r.leqA, breaks);
    }

    // The end of the session: writes the clips, the events file's rows and the console line.
    // `gateTimeline`: the audio gate's placement of the wave files, when it ran.
    void finish(const WaveTimeline* gateTimeline);

private:
    const ProcessingSettings& settings_;
    const SessionRecord& session_;
    EventResultsWriter& file_;
    const std::string name_;
    RunResults& run_;
    const bool useC_;
    EventDetector detector_;
    std::optional<WaveTimeline> audio_;  // placed here only when no audio gate runs
    bool hourKnown_ = false;             // the data file's date and hour are a time
    platform::FileTime hourStart_ = 0;
};

}  // namespace orv
