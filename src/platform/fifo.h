// Client end of the progress channel: a FIFO on POSIX, a named pipe on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class FifoWriter {
public:
    FifoWriter() = default;
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;
    ~FifoWriter() { close(); }

    // POSIX: the path is `name` when it contains a '/', else /tmp/<name>. Opens write-only,
    // non-blocking, close-on-exec; false (silently) when there is no FIFO or no reader.
    // SIGPIPE is ignored from then on, so a reader that goes away cannot end the process.
    // Windows: the path is \\.\pipe\<name>. Opens the client end of the pipe for writing,
    // adds an access entry for Everyone to the pipe (when the handle allows it) and makes
    // writes non-blocking; false (silently) when there is no such pipe or it is busy.
    bool open(const std::string& name);
    // One write call (atomic on a FIFO or pipe for small messages); false when not all was
    // written.
    bool write(const void* data, std::size_t size);
    void close();
    bool isOpen() const { return handle_ != kNone; }

    static std::string pathFor(const std::string& name);

private:
    // The file descriptor, or the HANDLE's value.
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
};

}  // namespace platform
