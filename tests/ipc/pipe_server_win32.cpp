// The front end's side of the progress channel, for the Windows test run: creates the named
// pipe \\.\pipe\NAME with an access entry for Everyone, starts a command line (orv_cmd with
// -npn NAME), reads what the tool sends until it exits, and checks the messages: exactly
// COUNT of them, each one write of 12 bytes (code 0, length 12, percent as f32), percents
// rising to 100.
//
// Usage: pipe_server NAME COUNT COMMAND-LINE...   Exit status 0 when every check holds.
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int fail(const char* what, unsigned long code = ::GetLastError()) {
    std::fprintf(stderr, "pipe_server: %s (%lu)\n", what, code);
    return 1;
}

// Waits for an overlapped operation on the pipe; false when it failed (the error is left in
// GetLastError).
bool finish(HANDLE pipe, OVERLAPPED& op, BOOL started, DWORD& bytes) {
    if (started == 0 && ::GetLastError() != ERROR_IO_PENDING) return false;
    return ::GetOverlappedResult(pipe, &op, &bytes, TRUE) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: pipe_server NAME COUNT COMMAND-LINE...\n");
        return 2;
    }
    const std::string path = std::string("\\\\.\\pipe\\") + argv[1];
    const long expected = std::strtol(argv[2], nullptr, 10);
    std::string command;
    for (int i = 3; i < argc; ++i) command.append(i > 3 ? " " : "").append(argv[i]);

    // Everyone (WD) may read and write, as the front end grants it.
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(
            "D:(A;;GRGW;;;WD)", SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr) == 0) {
        return fail("cannot build the security descriptor");
    }
    // Message mode: each write of the tool arrives as one message, so a message cut in two
    // or two run together shows.
    const HANDLE pipe = ::CreateNamedPipeA(path.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                           PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                           0, 4096, 0, &security);
    ::LocalFree(security.lpSecurityDescriptor);
    if (pipe == INVALID_HANDLE_VALUE) return fail("cannot create the pipe");

    OVERLAPPED op{};
    op.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const BOOL connecting = ::ConnectNamedPipe(pipe, &op);
    const DWORD connectState = connecting != 0 ? ERROR_SUCCESS : ::GetLastError();
    if (connectState != ERROR_IO_PENDING && connectState != ERROR_PIPE_CONNECTED &&
        connectState != ERROR_SUCCESS) {
        return fail("cannot listen on the pipe", connectState);
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    std::vector<char> commandLine(command.begin(), command.end());
    commandLine.push_back('\0');
    if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &child) == 0) {
        return fail("cannot start the command");
    }
    ::CloseHandle(child.hThread);

    // The tool connects while it starts; if it ends without connecting, the test fails.
    if (connectState == ERROR_IO_PENDING) {
        const HANDLE waits[2] = {op.hEvent, child.hProcess};
        if (::WaitForMultipleObjects(2, waits, FALSE, 120000) != WAIT_OBJECT_0) {
            ::TerminateProcess(child.hProcess, 1);
            return fail("the tool never connected to the pipe", 0);
        }
    }

    std::vector<std::vector<unsigned char>> messages;
    for (;;) {
        std::vector<unsigned char> buffer(64);
        DWORD got = 0;
        ::ResetEvent(op.hEvent);
        const BOOL started = ::ReadFile(pipe, buffer.data(), 64, &got, &op);
        if (!finish(pipe, op, started, got)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_BROKEN_PIPE) break;  // the tool closed its end
            if (code != ERROR_MORE_DATA) return fail("cannot read the pipe", code);
            got = 64;  // longer than any message: recorded as it is, and reported below
        }
        buffer.resize(got);
        messages.push_back(buffer);
    }
    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    ::GetExitCodeProcess(child.hProcess, &status);
    ::CloseHandle(child.hProcess);
    ::CloseHandle(pipe);

    int errors = 0;
    if (static_cast<long>(messages.size()) != expected) {
        std::fprintf(stderr, "pipe_server: %zu messages, expected %ld\n", messages.size(),
                     expected);
        ++errors;
    }
    float previous = 0.0F;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const std::vector<unsigned char>& m = messages[i];
        std::uint32_t code = 99;
        std::uint32_t length = 0;
        float percent = -1.0F;
        if (m.size() == 12) {
            std::memcpy(&code, m.data(), 4);
            std::memcpy(&length, m.data() + 4, 4);
            std::memcpy(&percent, m.data() + 8, 4);
        }
        const bool last = i + 1 == messages.size();
        if (m.size() != 12 || code != 0 || length != 12 || !(percent > previous) ||
            percent > 100.0F || (last && percent != 100.0F)) {
            std::fprintf(stderr, "pipe_server: message %zu: %zu bytes, code %u, length %u, %g %%\n",
                         i, m.size(), code, length, static_cast<double>(percent));
            ++errors;
        }
        previous = percent;
    }
    std::printf("pipe_server: %zu messages, tool exit status %lu\n", messages.size(), status);
    return errors == 0 ? 0 : 1;
}
