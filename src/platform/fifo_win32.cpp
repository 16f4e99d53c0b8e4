#include <windows.h>

#include "platform/fifo.h"

namespace platform {

std::string FifoWriter::pathFor(const std::string& name) {
    if (name.find('\\') != std::string::npos) return name;
    return "\\\\.\\pipe\\" + name;
}

bool FifoWriter::open(const std::string& name) {
    close();
    // The front end has created the pipe (with an access entry for Everyone, so a tool started
    // under another account may write to it); the tool is its client and only writes.
    const std::string path = pathFor(name);
    const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (::GetFileType(h) != FILE_TYPE_PIPE) {
        ::CloseHandle(h);
        return false;
    }
    // Non-blocking writes, as on the POSIX FIFO: a front end that stops reading makes a
    // message fail instead of stalling the run.
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    ::SetNamedPipeHandleState(h, &mode, nullptr, nullptr);
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool FifoWriter::write(const void* data, std::size_t size) {
    if (handle_ == kNone) return false;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(reinterpret_cast<HANDLE>(handle_), data, static_cast<DWORD>(size),
                                &written, nullptr);
    return ok != 0 && written == size;
}

void FifoWriter::close() {
    if (handle_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNone;
}

}  // namespace platform
