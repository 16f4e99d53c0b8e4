#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/directory.h"
#include "platform/long_path_win32.h"

namespace platform {
namespace {

bool endsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

// Strips the "\\?\" prefix that GetFinalPathNameByHandle puts before a path ("\\?\UNC\" for a
// network share, which becomes "\\").
std::string withoutLongPathPrefix(std::string path) {
    if (path.rfind("\\\\?\\UNC\\", 0) == 0) return path.erase(1, 6);
    if (path.rfind("\\\\?\\", 0) == 0) return path.erase(0, 4);
    return path;
}

// A drive root keeps its separator ("C:\"); any other directory has none at the end.
std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && endsWithSeparator(path) && !(path.size() == 3 && path[1] == ':')) {
        path.pop_back();
    }
    return path;
}

}  // namespace

bool listDirectory(const std::string& dir, const std::string& pattern, std::vector<DirEntry>& out) {
    out.clear();
    // Every name is listed and matched here: FindFirstFile's own matching also looks at the
    // short 8.3 names, so "*.csv" would take "a.csvx" too.
    const std::string base = dir.empty() ? "." : dir;
    const std::string all = base + (endsWithSeparator(base) ? "*" : "\\*");
    const auto add = [&](const std::string& name, DWORD attributes) {
        if (name == "." || name == ".." || !matchesPattern(name, pattern)) return;
        out.push_back({name, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    };
    const std::wstring longPath = win32::longForm(all);
    HANDLE h = INVALID_HANDLE_VALUE;
    if (longPath.empty()) {
        WIN32_FIND_DATAA found;
        h = ::FindFirstFileA(all.c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                add(found.cFileName, found.dwFileAttributes);
            } while (::FindNextFileA(h, &found) != 0);
        }
    } else {
        WIN32_FIND_DATAW found;
        h = ::FindFirstFileW(longPath.c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                add(win32::narrow(found.cFileName), found.dwFileAttributes);
            } while (::FindNextFileW(h, &found) != 0);
        }
    }
    if (h == INVALID_HANDLE_VALUE) {
        // No entry at all (a drive's empty root) is an empty list, not a failure.
        return ::GetLastError() == ERROR_FILE_NOT_FOUND && isDirectory(base);
    }
    ::FindClose(h);
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
}

bool isDirectory(const std::string& path) {
    const DWORD attributes = win32::fileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

MakeDirResult makeDirectory(const std::string& path, int* error) {
    if (win32::createDirectory(path) != 0) return MakeDirResult::Created;
    const DWORD code = ::GetLastError();
    if (code == ERROR_ALREADY_EXISTS) return MakeDirResult::AlreadyExists;
    if (error != nullptr) *error = static_cast<int>(code);
    return MakeDirResult::Failed;
}

bool getCurrentDirectory(std::string& out) {
    const DWORD needed = ::GetCurrentDirectoryA(0, nullptr);
    if (needed == 0) return false;
    std::vector<char> buffer(needed);
    const DWORD length = ::GetCurrentDirectoryA(needed, buffer.data());
    if (length == 0 || length >= needed) return false;
    out.assign(buffer.data(), length);
    return true;
}

bool setCurrentDirectory(const std::string& path) {
    return ::SetCurrentDirectoryA(path.c_str()) != 0;
}

bool canonicalDirectory(const std::string& path, std::string& out) {
    // The final path of the opened directory: links resolved and the names spelt as stored,
    // so two spellings of one directory compare equal.
    const HANDLE h =
        win32::createFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::vector<char> buffer(MAX_PATH + 1);
    DWORD length = ::GetFinalPathNameByHandleA(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                               FILE_NAME_NORMALIZED);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = ::GetFinalPathNameByHandleA(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                             FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(h);
    if (length == 0 || length >= buffer.size()) return false;
    out = withoutTrailingSeparator(withoutLongPathPrefix(std::string(buffer.data(), length)));
    return isDirectory(out);
}

namespace {

// The identity of the directory at `path`: its volume's serial number and its file index.
bool identify(const std::string& path, DirectoryId& id, int* error) {
    const HANDLE h =
        win32::createFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE) {
        if (error != nullptr) *error = static_cast<int>(::GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL got = ::GetFileInformationByHandle(h, &info);
    const DWORD code = got != 0 ? ERROR_DIRECTORY : ::GetLastError();
    ::CloseHandle(h);
    if (got == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        if (error != nullptr) *error = static_cast<int>(code);
        return false;
    }
    id.device = info.dwVolumeSerialNumber;
    id.node = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
}

}  // namespace

bool directoryId(const std::string& path, DirectoryId& out) { return identify(path, out, nullptr); }

// Windows has no opening relative to a directory handle here: every directory of a walk is
// opened by its path.
bool WalkDirectory::open(const std::string& path, int* error) {
    if (!identify(path.empty() ? "." : path, id_, error)) return false;
    path_ = path;
    return true;
}

bool WalkDirectory::openChild(const std::string& name, WalkDirectory& child, int* error) const {
    return child.open(joinPath(path_, name), error);
}

bool WalkDirectory::list(std::vector<DirEntry>& out, int* error) const {
    if (listDirectory(path_, "*.*", out)) return true;
    if (error != nullptr) *error = static_cast<int>(::GetLastError());
    return false;
}

void WalkDirectory::release() { handle_ = -1; }

}  // namespace platform
