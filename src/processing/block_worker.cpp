/*
 * Analyses audio blocks piece by piece on any thread and gathers each block's piece outcomes in
 * open_, keyed by sequence number under mutex_. Whichever piece finishes last takes the block's
 * outcomes out of the map and finishes the block outside the lock: it merges the results or
 * reports the first failure, then enters the result into the pending map.
 */
#include "processing/block_worker.h"

#include <exception>
#include <new>
#include <thread>

namespace orv {

void BlockWorker::analysePiece(const AudioBlock& block, std::size_t piece) {
    Outcome outcome;
    try {
        outcome.failure = orv::analysePiece(block, settings_, piece, outcome.result, outcome.error);
    } catch (const std::bad_alloc&) {
        outcome.failure = BlockFailure::SetUp;
        outcome.error.clear();
        outcome.result = PieceResult{};
    } catch (const std::exception& e) {
        outcome.failure = BlockFailure::Other;
        outcome.error = e.what();
        outcome.result = PieceResult{};
    }
    std::vector<Outcome> outcomes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Pieces& pieces = open_[block.sequence];
        // The first piece of a block to arrive sizes the slots and the countdown. For 3 pieces,
        // left goes 3, 2, 1, and the piece that brings it to 0 finishes the block, whatever the
        // arrival order.
        if (pieces.outcomes.empty()) {
            pieces.outcomes.resize(pieceCount(block));
            pieces.left = pieces.outcomes.size();
        }
        pieces.outcomes[piece] = std::move(outcome);
        if (--pieces.left != 0) return;
        outcomes = std::move(pieces.outcomes);
        open_.erase(block.sequence);
    }
    finishBlock(block, outcomes);
}

void BlockWorker::operator()(const AudioBlock& block) {
    const std::size_t count = pieceCount(block);
    for (std::size_t p = 0; p < count; ++p) analysePiece(block, p);
}

void BlockWorker::finishBlock(const AudioBlock& block, std::vector<Outcome>& outcomes) {
    platform::Console& out = run_.out;
    BlockResult result;
    const Outcome* failed = nullptr;
    for (const Outcome& o : outcomes) {
        if (o.failure != BlockFailure::None) {
            failed = &o;
            break;
        }
    }
    bool lost = failed != nullptr;
    if (failed == nullptr) {
        std::vector<PieceResult> pieces;
        pieces.reserve(outcomes.size());
        for (Outcome& o : outcomes) pieces.push_back(std::move(o.result));
        try {
            mergePieces(block, settings_, pieces, result);
        } catch (const std::exception&) {  // bad_alloc, or pieces that do not merge
            out.print("Error Allocating Memory\r\n");
            lost = true;
        }
    } else if (failed->failure == BlockFailure::SetUp) {
        // The atomic exchange lets only the first thread in the run show the explanation and
        // pause.
        if (!failed->error.empty() && !runState_.filterErrorShown.exchange(true)) {
            out.print("\r\nUnable to configure filters - %s\r\n", failed->error.c_str());
            std::this_thread::sleep_for(runState_.filterErrorPause);
        }
        out.print("Error Allocating Memory\r\n");
    } else if (failed->failure == BlockFailure::Read) {
        out.print("ERR: Unable to read %s\r\n", failed->error.c_str());
    } else {
        out.print("ERR: Analysis failed - %s\r\n", failed->error.c_str());
    }
    if (lost) {
        // A block that cannot be analysed is named, and its results count as lost.
        result = BlockResult{};
        out.print("ERR: Audio block ending %s not analysed - its results are lost\r\n",
                  block.endText().c_str());
        run_.markLost();
    }
    // A lost block is still entered, as an empty result, so that the pending map moves past its
    // sequence number and later blocks can be written.
    pending_.enter(block.sequence, std::move(result));
}

}  // namespace orv
