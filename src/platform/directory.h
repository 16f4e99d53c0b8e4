// Directories: create, list (sorted, with pattern match) and the current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DirEntry {
    std::string name;
    bool isDirectory = false;  // a directory, or a link to one
    bool isLink = false;       // a symbolic link (or, on Windows, a junction)
};

// Lists `dir` (relative to the current directory, or absolute) for names matching
// `pattern`: '*' and '?' wildcards; "*.*" and "*" match every name. Matching ignores
// ASCII case, as on the logger's media. "." and ".." never appear; entries come sorted by
// name in byte order. False when the directory cannot be opened.
bool listDirectory(const std::string& dir, const std::string& pattern, std::vector<DirEntry>& out);
bool matchesPattern(const std::string& name, const std::string& pattern);

bool isDirectory(const std::string& path);

enum class MakeDirResult { Created, AlreadyExists, Failed };
MakeDirResult makeDirectory(const std::string& path, int* error = nullptr);

bool getCurrentDirectory(std::string& out);
bool setCurrentDirectory(const std::string& path);

// The canonical absolute path of an existing directory (symbolic links resolved, no
// trailing separator except for the root). False when it does not exist.
bool canonicalDirectory(const std::string& path, std::string& out);

// Joins a directory and a name with one separator (none added when dir already ends
// with one, or is empty).
std::string joinPath(const std::string& dir, const std::string& name);

// What makes a directory itself: every path that leads to it (through links, other
// spellings, mounts) gives the same identity.
struct DirectoryId {
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    bool operator==(const DirectoryId&) const = default;
};
struct DirectoryIdHash {
    std::size_t operator()(const DirectoryId& id) const {
        return static_cast<std::size_t>(id.node * 0x9E3779B97F4A7C15ULL ^ id.device);
    }
};
// The identity of the directory at `path`; false when there is none.
bool directoryId(const std::string& path, DirectoryId& out);

// A directory of a walk down a tree. Its subdirectories are opened relative to it, by name,
// so the system resolves one name per directory however deep the walk goes (on POSIX; on
// Windows by path). A directory that has let go of its handle opens them by path.
class WalkDirectory {
public:
    WalkDirectory() = default;
    WalkDirectory(const WalkDirectory&) = delete;
    WalkDirectory& operator=(const WalkDirectory&) = delete;
    WalkDirectory(WalkDirectory&& other) noexcept;
    WalkDirectory& operator=(WalkDirectory&& other) noexcept;
    ~WalkDirectory() { release(); }

    // Opens the directory at `path`, which stays its path. False, with the system's error
    // code, when there is none, it is not a directory or it cannot be opened.
    bool open(const std::string& path, int* error = nullptr);
    // Opens the subdirectory `name` into `child` (its path: this path joined with `name`).
    bool openChild(const std::string& name, WalkDirectory& child, int* error = nullptr) const;
    // Every entry, as listDirectory with "*.*" gives them.
    bool list(std::vector<DirEntry>& out, int* error = nullptr) const;
    // Lets go of the system's handle, so that a walk holds few however deep it goes.
    void release();

    const std::string& path() const { return path_; }
    const DirectoryId& id() const { return id_; }

private:
    std::string path_;
    std::intptr_t handle_ = -1;  // the open directory (POSIX), -1 when none
    DirectoryId id_;
};

}  // namespace platform
