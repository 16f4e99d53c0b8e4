/*
 * Sends console text, under the console's mutex, either into the capture string or to standard
 * output. A write interrupted by a signal is retried, and a short write continues from where it
 * stopped, until every byte is out or a write fails.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/console.h"

namespace platform {

void Console::write(const char* text, std::size_t length) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (capture_ != nullptr) {
        capture_->append(text, length);
        return;
    }
    while (length > 0) {
        const ssize_t w = ::write(STDOUT_FILENO, text, length);
        if (w < 0) {
            // A signal that interrupts the write before any byte goes out is not an error; any
            // other failure drops the rest of the message.
            if (errno == EINTR) continue;
            return;
        }
        text += w;
        length -= static_cast<std::size_t>(w);
    }
}

void makeStdoutUnbuffered() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

}  // namespace platform
