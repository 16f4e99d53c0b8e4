// The run of one session over its level data files: result files, the record steps, the
// audio analysis, progress, and the end of the session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "config/processing_settings.h"
#include "input/level_data.h"
#include "ipc/progress_pipe.h"
#include "platform/console.h"
#include "platform/thread_pool.h"
#include "processing/block_worker.h"
#include "processing/session_plan.h"
#include "results/result_header.h"
#include "results/run_results.h"
#include "sessions/session_record.h"

namespace orv {

// How the run schedules its audio analysis. Zero values are taken from the machine.
struct AudioRunOptions {
    unsigned workerThreads = 0;      // threads of the analysis pool; 0: one per logical processor
    unsigned workerLimit = 0;        // 0: from the processor counts
    bool reverseBlockOrder = false;  // blocks finish last first (tests of the result order)
    std::size_t piecePeriods = 0;    // longest piece of a block; 0: the analysis's default
};

// Processes sessions one after another. Everything a session needs is set up afresh for
// it, so nothing of one session reaches the next.
class SessionProcessor {
public:
    SessionProcessor(const ProcessingSettings& settings, RunResults& results,
                     AnalysisRunState& analysisState, const AudioRunOptions& audioOptions)
        : settings_(settings),
          results_(results),
          out_(results.out),
          analysisState_(analysisState),
          audioOptions_(audioOptions) {}

    // Skipped: the session gave no results at all, since its general results file could not be
    // created, its directory is gone, or none of its level data files could be used.
    enum class Outcome { Processed, Skipped };
    Outcome processSession(const SessionRecord& session, ProgressPipe& pipe);

    // The time weighting the session's general results are labelled with: F for a 125 ms
    // logger setting, S otherwise.
    static std::uint32_t generalTimeWeighting(const SessionRecord& session);

private:
    ResultHeaderInfo headerInfo(const SessionRecord& session, const DataFileHeader& header) const;
    platform::ThreadPool& pool();
    unsigned workerLimit() const;

    const ProcessingSettings& settings_;
    RunResults& results_;
    platform::Console& out_;
    AnalysisRunState& analysisState_;
    AudioRunOptions audioOptions_;
    std::unique_ptr<platform::ThreadPool> pool_;  // made when the first session needs it
    // Reused from file to file: the bytes of one data file and its decoded records.
    std::vector<char> fileBytes_;
    LevelRecordQueue records_;
};

}  // namespace orv
