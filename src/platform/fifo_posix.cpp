/*
 * POSIX end of the progress channel: open turns the name into a path, opens it without blocking
 * and keeps the descriptor only when it is a FIFO. write makes a single write call, and close
 * resets the handle, so open can be called again on the same object.
 */
#include "platform/fifo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string FifoWriter::pathFor(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    return "/tmp/" + name;
}

bool FifoWriter::open(const std::string& name) {
    close();
    ::signal(SIGPIPE, SIG_IGN);
    const std::string path = pathFor(name);
    // O_NONBLOCK makes this open fail at once when nobody has the FIFO open for reading, instead
    // of waiting.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    return true;
}

bool FifoWriter::write(const void* data, std::size_t size) {
    if (handle_ == kNone) return false;
    const ssize_t w = ::write(static_cast<int>(handle_), data, size);
    return w == static_cast<ssize_t>(size);
}

void FifoWriter::close() {
    if (handle_ != kNone) ::close(static_cast<int>(handle_));
    handle_ = kNone;
}

}  // namespace platform
