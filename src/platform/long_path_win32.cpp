/*
 * Picks, call by call, between the ANSI Win32 call with the path as given and the wide call with
 * an extended-length path. longForm returns an empty string for paths the ANSI call accepts, and
 * each wrapper below switches on that.
 */
#include "platform/long_path_win32.h"

#include <vector>

namespace platform::win32 {
namespace {

// The ANSI calls refuse full paths of MAX_PATH characters or more; a directory must leave
// room for a file name of 8.3 characters (MAX_PATH - 12).
constexpr std::size_t kLongestShortPath = MAX_PATH - 13;

std::wstring wide(const std::string& text) {
    // The first call, with no buffer, gives the length in wide characters; the second fills a
    // string of exactly that length.
    const int n =
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

}  // namespace

std::wstring longForm(const std::string& path) {
    if (path.empty()) return {};
    const std::wstring given = wide(path);
    const DWORD needed = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    // needed includes the terminating null, so needed - 1 is the full path's length; up to
    // kLongestShortPath (MAX_PATH 260 minus 13, so 247) the ANSI call takes the path.
    if (needed == 0 || needed - 1 <= kLongestShortPath) return {};
    std::vector<wchar_t> full(needed);
    const DWORD length = ::GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
    // A length at or above needed means the buffer no longer fit; the ANSI path is then used.
    if (length == 0 || length >= needed) return {};
    const std::wstring absolute(full.data(), length);
    if (absolute.rfind(L"\\\\?\\", 0) == 0) return absolute;
    // \\server\share\x becomes \\?\UNC\server\share\x, and a path already in extended form comes
    // back unchanged.
    if (absolute.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

std::string narrow(const wchar_t* text) {
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // n includes the terminating null, so 1 or less means empty text or a failed conversion.
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n - 1), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

HANDLE createFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                  DWORD flags) {
    const std::wstring longPath = longForm(path);
    if (longPath.empty()) {
        return ::CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    }
    return ::CreateFileW(longPath.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

DWORD fileAttributes(const std::string& path) {
    const std::wstring longPath = longForm(path);
    return longPath.empty() ? ::GetFileAttributesA(path.c_str())
                            : ::GetFileAttributesW(longPath.c_str());
}

BOOL createDirectory(const std::string& path) {
    const std::wstring longPath = longForm(path);
    return longPath.empty() ? ::CreateDirectoryA(path.c_str(), nullptr)
                            : ::CreateDirectoryW(longPath.c_str(), nullptr);
}

BOOL deleteFile(const std::string& path) {
    const std::wstring longPath = longForm(path);
    return longPath.empty() ? ::DeleteFileA(path.c_str()) : ::DeleteFileW(longPath.c_str());
}

}  // namespace platform::win32
