// The run's bookkeeping of its result files, one per run (kept in the run's state): where
// their messages go, whether any result was lost, and the names the sessions' files carry.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>

#include "platform/console.h"
#include "results/run_record.h"
#include "sessions/session_record.h"

namespace orv {

// Stands in for the disk in tests: asked before every write of a result file, with the file's
// path and the number of bytes; a non-zero system error code fails the write as the disk would
// (nothing of it written). Called from several threads at once.
using ResultWriteFault = std::function<int(const std::string& path, std::size_t bytes)>;

class RunResults {
public:
    explicit RunResults(platform::Console& console) : out(console) {}
    RunResults(const RunResults&) = delete;
    RunResults& operator=(const RunResults&) = delete;

    platform::Console& out;
    RunRecord record;  // which files each session wrote
    ResultWriteFault writeFault;

    // Any thread: a result file could not be created or written in full.
    void markLost() { lost_.store(true, std::memory_order_relaxed); }
    bool lost() const { return lost_.load(std::memory_order_relaxed); }

    // The name the session's result files carry (driver thread). The session name with '/',
    // '\\', control characters and a leading '.' replaced by '_', so that no result path leaves
    // the output directory; an empty name becomes the session directory's name. A name that
    // an earlier session of the run already carries gets "_2", "_3", ... Each change is
    // reported on the console.
    std::string sessionFileName(const SessionRecord& session);

    // Claims the path of an hourly raw level file (any thread; the raw export runs on its own):
    // false when a file of the run already has it.
    bool claimHourlyFile(const std::string& path) {
        std::lock_guard<std::mutex> lock(hourlyMutex_);
        return hourlyFiles_.insert(path).second;
    }

private:
    std::atomic<bool> lost_{false};
    std::unordered_set<std::string> taken_;
    std::mutex hourlyMutex_;
    std::set<std::string> hourlyFiles_;
};

}  // namespace orv
