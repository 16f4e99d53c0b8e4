#include "processing/block_worker.h"

#include <exception>
#include <new>
#include <thread>

namespace orv {

void BlockWorker::operator()(const AudioBlock& block) const {
    platform::Console& out = run_.out;
    BlockResult result;
    std::string error;
    BlockFailure failure = BlockFailure::None;
    try {
        failure = analyseBlock(block, settings_, result, error);
    } catch (const std::bad_alloc&) {
        failure = BlockFailure::SetUp;
        error.clear();
    } catch (const std::exception& e) {
        out.print("ERR: Analysis failed - %s\r\n", e.what());
        failure = BlockFailure::Other;
    }
    if (failure == BlockFailure::SetUp) {
        if (!error.empty() && !runState_.filterErrorShown.exchange(true)) {
            out.print("\r\nUnable to configure filters - %s\r\n", error.c_str());
            std::this_thread::sleep_for(runState_.filterErrorPause);
        }
        out.print("Error Allocating Memory\r\n");
    } else if (failure == BlockFailure::Read) {
        out.print("ERR: Unable to read %s\r\n", error.c_str());
    }
    if (failure != BlockFailure::None) {
        result = BlockResult{};
        out.print("ERR: Audio block ending %s not analysed - its results are lost\r\n",
                  block.endText().c_str());
        run_.markLost();
    }
    pending_.enter(block.sequence, std::move(result));
}

}  // namespace orv
