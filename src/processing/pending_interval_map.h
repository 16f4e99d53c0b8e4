// Results of analysed blocks waiting for their turn. Each block is entered under its
// sequence number; a block's rows are written once every earlier block of the session has
// been written or has failed, so the files come out the same for any number of workers.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "analysis/band_interval_result.h"
#include "results/band_results.h"
#include "results/leq_results.h"

namespace orv {

class PendingIntervalMap {
public:
    // `leq`: receives the octave short-Leq rows (null when short Leq is off).
    PendingIntervalMap(BandResultsWriter& bands, LeqResultsWriter* leq)
        : bands_(bands), leq_(leq) {}

    // Enters a block's result (analysed or failed) and writes every result whose turn it is.
    void enter(std::uint64_t sequence, BlockResult result);
    // Writes what is left, in order, also past blocks that never reported (end of session).
    void flushAll();

private:
    void writeLocked(const BlockResult& result);

    BandResultsWriter& bands_;
    LeqResultsWriter* leq_;
    std::mutex mutex_;
    std::map<std::uint64_t, BlockResult> pending_;
    std::uint64_t next_ = 0;
};

}  // namespace orv
