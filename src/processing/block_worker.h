// The analysis work item: one audio block analysed on a worker thread, its results entered
// into the session's pending results, its failures reported on the console.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "analysis/audio_block.h"
#include "analysis/band_analysis.h"
#include "processing/pending_interval_map.h"
#include "results/run_results.h"

namespace orv {

// What the workers share for the whole run.
struct AnalysisRunState {
    // A meter set-up failure is explained once per run.
    std::atomic<bool> filterErrorShown{false};
    // Pause after the explanation, so that it can be read before the run goes on.
    std::chrono::milliseconds filterErrorPause{1000};
};

class BlockWorker {
public:
    BlockWorker(BandAnalysisSettings settings, PendingIntervalMap& pending,
                AnalysisRunState& runState, RunResults& run)
        : settings_(std::move(settings)), pending_(pending), runState_(runState), run_(run) {}

    // Analyses the block and enters its results (or its failure) under its sequence number.
    // A block that cannot be analysed (its meter cannot be set up or get its memory, its
    // audio cannot be read) is named, and its results count as lost.
    void operator()(const AudioBlock& block) const;

    const BandAnalysisSettings& settings() const { return settings_; }

private:
    BandAnalysisSettings settings_;
    PendingIntervalMap& pending_;
    AnalysisRunState& runState_;
    RunResults& run_;
};

}  // namespace orv
