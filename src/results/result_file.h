// One result file. Every result writer writes through it, so that each failure is reported
// the same way: a file that cannot be created prints "Unable to open %s : %u"; the first
// failed or short write (or close) of a file prints "ERR: Unable to write %s : <reason>", and
// nothing more is written to it, so that an incomplete file holds what came before the
// failure and no rows after a gap. Either marks the run's results as lost. Not locked: a file
// shared between threads is guarded by its writer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "results/run_results.h"

namespace orv {

class ResultFile {
public:
    // The longest path a result file may have.
    static constexpr std::size_t kMaxPathLength = 259;

    ResultFile() = default;
    ResultFile(ResultFile&&) = default;  // the moved-from file is closed
    ResultFile& operator=(ResultFile&& other);
    ~ResultFile() { close(); }

    // Creates the file anew (replacing and truncating an old one). False on failure.
    bool create(const std::string& path, RunResults& run);
    // Writes all bytes. False, when the file is not open, the write failed or fell short, or
    // an earlier write failed.
    bool write(std::string_view text);
    void close();

    bool isOpen() const { return file_.valid(); }
    const std::string& path() const { return path_; }

private:
    void reportWriteFailure(int error);

    platform::File file_;
    std::string path_;
    RunResults* run_ = nullptr;
    bool failed_ = false;  // a write failed: reported, and nothing more is written
};

}  // namespace orv
