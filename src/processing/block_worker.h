// The analysis work item: one piece of an audio block analysed on a worker thread; the last
// piece of a block to finish merges the block's pieces and enters its result (or its
// failure) into the session's pending results, its failures reported on the console.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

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

    // The pieces the block is analysed in, one work item each (blockPieceCount).
    std::size_t pieceCount(const AudioBlock& block) const {
        return blockPieceCount(block, settings_);
    }
    // Analyses one piece of the block. The last of its pieces to finish merges them in the
    // order of the audio and enters the block's result under its sequence number; when a
    // piece failed, the block gives no rows and the first failure (in piece order) is
    // reported, the block is named and its results count as lost. Any thread.
    void analysePiece(const AudioBlock& block, std::size_t piece);
    // Every piece of the block in turn, on this thread.
    void operator()(const AudioBlock& block);

    const BandAnalysisSettings& settings() const { return settings_; }

private:
    struct Outcome {
        PieceResult result;
        BlockFailure failure = BlockFailure::None;
        std::string error;
    };
    struct Pieces {
        std::vector<Outcome> outcomes;
        std::size_t left = 0;
    };
    void finishBlock(const AudioBlock& block, std::vector<Outcome>& outcomes);

    BandAnalysisSettings settings_;
    PendingIntervalMap& pending_;
    AnalysisRunState& runState_;
    RunResults& run_;
    std::mutex mutex_;
    std::map<std::uint64_t, Pieces> open_;  // blocks with pieces still being analysed
};

}  // namespace orv
