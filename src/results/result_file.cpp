/*
 * Implements ResultFile, the single path by which result text reaches disk. create opens the file
 * and registers it with the run, and write sends whole buffers. Any failure marks the run lost and
 * prints one message per file. failed_ latches after the first failure, so later writes are
 * refused without touching the file.
 */
#include "results/result_file.h"

#include "platform/error_text.h"

namespace orv {

bool ResultFile::create(const std::string& path, RunResults& run) {
    close();
    run_ = &run;
    path_ = path;
    failed_ = false;
    int error = 0;
    // Paths longer than kMaxPathLength are refused with the platform's name-too-long code and
    // reported like any other failed create.
    if (path.size() > kMaxPathLength) {
        error = platform::nameTooLongError();
    } else {
        file_ = platform::createResultFile(path, &error);
    }
    if (file_.valid()) {
        run.record.addFile(path);
        return true;
    }
    run.out.print("Unable to open %s : %u\r\n", path.c_str(), static_cast<unsigned>(error));
    run.markLost();
    return false;
}

ResultFile& ResultFile::operator=(ResultFile&& other) {
    if (this != &other) {
        close();  // reports a failed close of the file it held
        file_ = std::move(other.file_);
        path_ = std::move(other.path_);
        run_ = other.run_;
        failed_ = other.failed_;
    }
    return *this;
}

bool ResultFile::write(std::string_view text) {
    if (!file_.valid() || failed_) return false;
    // A nonzero result from writeFault, when it is set, counts as a failed write, and the text is
    // then not written.
    int error = run_->writeFault ? run_->writeFault(path_, text.size()) : 0;
    if (error == 0 && file_.write(text.data(), text.size(), &error) == text.size()) return true;
    reportWriteFailure(error);
    return false;
}

void ResultFile::close() {
    if (!file_.valid()) return;
    const int error = file_.close();
    // An error on close is reported and latched like a failed write.
    if (error != 0) reportWriteFailure(error);
}

void ResultFile::reportWriteFailure(int error) {
    // Every failure marks the run lost, but only the first one for this file prints a message.
    run_->markLost();
    if (failed_) return;
    failed_ = true;
    run_->out.print("ERR: Unable to write %s : %s\r\n", path_.c_str(),
                    platform::errorText(error).c_str());
}

}  // namespace orv
