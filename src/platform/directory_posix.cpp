/*
 * Implements the POSIX side of directories: listing with readdir, identity from fstat, and
 * WalkDirectory handles kept as file descriptors. open() and openChild() both pass their
 * descriptor to adopt(), which keeps it only if fstat shows a directory and closes it otherwise.
 * openChild() opens by name relative to the parent's descriptor while the parent still holds one,
 * and by the joined path after release(). list() works on a duplicate descriptor, so closedir
 * never closes the walk's own handle.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {
namespace {

// O_DIRECTORY makes opening fail on anything that is not a directory, and O_CLOEXEC keeps the
// descriptor out of programs started later.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// Reads the open directory `d` into `out`, sorted; "." and ".." left out.
void readEntries(DIR* d, const std::string& pattern, std::vector<DirEntry>& out) {
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!matchesPattern(name, pattern)) continue;
        DirEntry entry{name, false, e->d_type == DT_LNK};
        if (e->d_type == DT_DIR) {
            entry.isDirectory = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            entry.isDirectory = ::fstatat(dfd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            if (e->d_type == DT_UNKNOWN) {
                entry.isLink =
                    ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            }
        }
        out.push_back(std::move(entry));
    }
    // The listing comes sorted by byte order of names, whatever order readdir produced.
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
}

bool identify(int fd, DirectoryId& id) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.node = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

// Takes `fd` (an open directory, or -1 with errno set) as the handle of `dir` at `path`.
bool adopt(int fd, std::string path, std::intptr_t& handle, std::string& dirPath, DirectoryId& id,
           int* error) {
    // A descriptor that opened but whose fstat shows no directory reports ENOTDIR. errno is read
    // before close, so close cannot overwrite it.
    if (fd < 0 || !identify(fd, id)) {
        if (error != nullptr) *error = fd < 0 ? errno : ENOTDIR;
        if (fd >= 0) ::close(fd);
        return false;
    }
    handle = fd;
    dirPath = std::move(path);
    return true;
}

}  // namespace

bool listDirectory(const std::string& dir, const std::string& pattern, std::vector<DirEntry>& out) {
    out.clear();
    // An empty path lists the current directory.
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return false;
    readEntries(d, pattern, out);
    ::closedir(d);
    return true;
}

bool directoryId(const std::string& path, DirectoryId& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.node = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

bool WalkDirectory::open(const std::string& path, int* error) {
    // Any handle held from an earlier open is closed first, so reopening does not leak it.
    release();
    return adopt(::open(path.empty() ? "." : path.c_str(), kDirectoryFlags), path, handle_, path_,
                 id_, error);
}

bool WalkDirectory::openChild(const std::string& name, WalkDirectory& child, int* error) const {
    child.release();
    std::string path = joinPath(path_, name);
    // openat resolves only `name` against the parent's descriptor, while the fallback resolves the
    // whole joined path.
    const int fd = handle_ >= 0 ? ::openat(static_cast<int>(handle_), name.c_str(), kDirectoryFlags)
                                : ::open(path.c_str(), kDirectoryFlags);
    return adopt(fd, std::move(path), child.handle_, child.path_, child.id_, error);
}

bool WalkDirectory::list(std::vector<DirEntry>& out, int* error) const {
    out.clear();
    // A handle of its own for the listing, which closes it.
    const int fd = handle_ >= 0 ? ::dup(static_cast<int>(handle_))
                                : ::open(path_.empty() ? "." : path_.c_str(), kDirectoryFlags);
    DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (d == nullptr) {
        if (error != nullptr) *error = errno;
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::rewinddir(d);  // the duplicate shares the position of the handle
    readEntries(d, "*.*", out);
    ::closedir(d);
    return true;
}

void WalkDirectory::release() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

MakeDirResult makeDirectory(const std::string& path, int* error) {
    if (::mkdir(path.c_str(), 0777) == 0) return MakeDirResult::Created;
    // EEXIST is returned for any existing entry at the path, so AlreadyExists does not show that
    // the entry is a directory.
    if (errno == EEXIST) return MakeDirResult::AlreadyExists;
    if (error != nullptr) *error = errno;
    return MakeDirResult::Failed;
}

bool getCurrentDirectory(std::string& out) {
    char buffer[PATH_MAX];
    // Fails when the current directory's path does not fit in PATH_MAX bytes.
    if (::getcwd(buffer, sizeof buffer) == nullptr) return false;
    out = buffer;
    return true;
}

bool setCurrentDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

bool canonicalDirectory(const std::string& path, std::string& out) {
    // With a null buffer, realpath allocates the result with malloc, which is freed right after
    // the copy.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return false;
    out = resolved;
    std::free(resolved);
    // realpath also succeeds for files, so the result counts only if it names a directory.
    return isDirectory(out);
}

}  // namespace platform
