/*
 * Writes block results in sequence order behind one mutex, holding back any that arrive before the
 * blocks ahead of them.
 */
#include "processing/pending_interval_map.h"

namespace orv {

void PendingIntervalMap::enter(std::uint64_t sequence, BlockResult result) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.emplace(sequence, std::move(result));
    // Entering 1 and then 0 writes nothing at first, then both, which leaves next_ at 2.
    for (auto it = pending_.begin(); it != pending_.end() && it->first == next_;
         it = pending_.erase(it), ++next_) {
        writeLocked(it->second);
    }
}

void PendingIntervalMap::flushAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [sequence, result] : pending_) {
        writeLocked(result);
        next_ = sequence + 1;
    }
    pending_.clear();
}

void PendingIntervalMap::writeLocked(const BlockResult& result) {
    // Failed blocks write nothing but still advance next_.
    if (!result.analysed) return;
    bands_.writeBlock(result);
    if (leq_ != nullptr && !result.leqRows.empty()) leq_->writeRows(result.leqRows);
}

}  // namespace orv
