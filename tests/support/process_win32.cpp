// The Windows pieces of the test support: running orv_cmd.exe as a child process with its
// standard output read through an anonymous pipe. There are no FIFOs in a Windows file
// system, and symbolic links need a privilege tests cannot count on: those cases are left out.
#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>

#include <stdexcept>

#include "support/test_support.h"

namespace testing_support {

namespace {

// One argument as the C runtime's command-line parser splits it back out: quoted when it is
// empty or holds a blank or quote; backslashes are doubled where they precede a quote.
std::string quoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');  // before the closing quote
    out += '"';
    return out;
}

}  // namespace

RunResult runToolProcess(const std::vector<std::string>& args) {
    std::string commandLine = quoteArgument(ORV_CMD_PATH);
    for (const std::string& a : args) commandLine += ' ' + quoteArgument(a);

    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) throw std::runtime_error("pipe failed");
    // Only the write end goes to the child; an inherited read end would keep the pipe open.
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessA(ORV_CMD_PATH, commandLine.data(), nullptr, nullptr, TRUE,
                                          0, nullptr, nullptr, &startup, &process);
    // The parent's copy of the write end must go, or reading never sees the end of the output.
    ::CloseHandle(writeEnd);
    if (!started) {
        ::CloseHandle(readEnd);
        throw std::runtime_error("cannot start orv_cmd: error " + std::to_string(::GetLastError()));
    }
    RunResult r;
    char buffer[4096];
    DWORD n = 0;
    // ReadFile fails with ERROR_BROKEN_PIPE once the child has closed its end.
    while (::ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
        r.output.append(buffer, n);
    ::CloseHandle(readEnd);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    r.status = ::GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code & 0xFF) : -1;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return r;
}

bool makeFifo(const std::string&) { return false; }

bool makeSymlink(const std::string&, const std::string&) { return false; }

void makeSparseFile(const std::string& path, unsigned long long size) {
    const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    DWORD unused = 0;
    ::DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool ok = ::SetFilePointerEx(h, end, nullptr, FILE_BEGIN) != 0 && ::SetEndOfFile(h) != 0;
    ::CloseHandle(h);
    if (!ok) throw std::runtime_error("cannot set the length of " + path);
}

}  // namespace testing_support
