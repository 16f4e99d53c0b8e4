#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/console.h"

namespace platform {

void Console::write(const char* text, std::size_t length) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (capture_ != nullptr) {
        capture_->append(text, length);
        return;
    }
    // Straight to the standard output handle: the bytes arrive as written, "\r\n" included,
    // with no text-mode translation on the way.
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    while (length > 0) {
        const DWORD n =
            static_cast<DWORD>(std::min<std::size_t>(length, std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (::WriteFile(out, text, n, &written, nullptr) == 0 || written == 0) return;
        text += written;
        length -= written;
    }
}

void makeStdoutUnbuffered() {
    // Binary mode: text printed through the C library keeps its line ends byte for byte, as
    // on Linux, instead of each "\n" becoming "\r\n".
    ::_setmode(::_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

}  // namespace platform
