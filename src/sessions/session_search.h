// The search for sessions under the search paths.
//
// A session directory is a directory with a subdirectory named exactly "data.000". It is
// accepted when it also holds a readable information file (*.inf) and at least one level
// data file (*.csv) in a subdirectory whose name begins with "data". The walk builds
// absolute paths instead of changing the process's current directory, so relative search
// paths stay valid for the whole run. Each directory is opened by its name inside its
// parent and listed once, so the walk's work grows with the number of directories, not
// with their depth.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/console.h"
#include "platform/directory.h"
#include "sessions/search_paths.h"
#include "sessions/session_record.h"

namespace orv {

// Opens and lists the directories of a walk: the platform's, unless a test counts the work
// through one of its own.
class DirectoryLister {
public:
    virtual ~DirectoryLister() = default;
    // A search path (by its whole path).
    virtual bool open(const std::string& path, platform::WalkDirectory& dir, int* error) {
        return dir.open(path, error);
    }
    // A subdirectory, by its name inside `parent`.
    virtual bool openChild(const platform::WalkDirectory& parent, const std::string& name,
                           platform::WalkDirectory& child) {
        return parent.openChild(name, child);
    }
    virtual bool list(const platform::WalkDirectory& dir, std::vector<platform::DirEntry>& out,
                      int* error) {
        return dir.list(out, error);
    }
};

// What the search looks for.
struct SessionSearchOptions {
    bool recursive = false;             // sessions at any depth below a search path (-r)
    bool needWaveFiles = false;         // each session's wave files are listed too (audio analysis)
    DirectoryLister* lister = nullptr;  // null: the platform's
};

// Walks every search path and fills the table; returns the table's count. A search path that
// cannot be searched is named ("ERR: <path> : <reason> - not searched"), and so is one under
// which no session was found ("MSG: No session under <path>").
std::uint32_t findSessions(const SearchPathList& paths, const SessionSearchOptions& options,
                           SessionTable& table, platform::Console& out);

// The state of one search: where results go and what the walk has seen so far.
struct SessionSearch {
    SessionSearch(const SessionSearchOptions& o, SessionTable& t, platform::Console& console);

    const SessionSearchOptions options;
    DirectoryLister platformLister;
    DirectoryLister& lister;
    SessionTable& table;
    platform::Console& out;
    // The directories and the names of the table's entries, for the duplicate test.
    std::unordered_set<platform::DirectoryId, platform::DirectoryIdHash> acceptedDirectories;
    std::unordered_set<std::string> acceptedNames;
    // Sessions added or found again as duplicates.
    std::size_t sessionsSeen = 0;
    // The directories being scanned; a directory that is its own ancestor (a symbolic link
    // loop) is not entered again.
    std::unordered_set<platform::DirectoryId, platform::DirectoryIdHash> walk;
};

// Adds every session directory below `path` (subdirectories; with options.recursive at any
// depth). Returns the result of the last candidate or recursive scan made in it, not an
// accumulation: findSessions tests the search path itself as a session only when this is
// false. False also when `path` cannot be entered or is empty.
bool scanDirectory(SessionSearch& search, const std::string& path);

// True when `path` holds a directory named exactly "data.000" (case-sensitive).
bool hasDataDirectory(const std::string& path);

// Considers one candidate: `name` is a subdirectory of `parentDir` (isGivenPath false) or a
// search path as given (isGivenPath true; parentDir unused); `id` is its directory's
// identity when the walk knows it. True when it was added or was a duplicate of an accepted
// session, false when it was refused.
bool addSession(SessionSearch& search, const std::string& name, bool isGivenPath,
                const std::string& parentDir, const platform::DirectoryId* id = nullptr);

// The candidate's session path: a given path with one trailing separator, or the parent
// directory, a separator (none after a root such as "/"), the name and a separator.
std::string buildSessionPath(const std::string& name, bool isGivenPath,
                             const std::string& parentDir);

// Fills record.dataFiles (or record.waveFiles for a "*.wav" pattern) from every directory
// of record.sessionPath whose name begins with "data", in directory order. True when any
// of them contributed a file.
bool listSessionFiles(SessionRecord& record, const std::string& pattern);

// Appends "dir/name" for every file matching `pattern` in base/dir. True when one was added.
bool listFilesInDirectory(const std::string& base, const std::string& dir,
                          const std::string& pattern, std::vector<std::string>& list);

// Byte-wise comparison of `a` with `b` over the length of `a` (strncmp with the length of
// a): 0 also when a is a leading part of b.
int comparePrefix(std::string_view a, std::string_view b);

// Sorts file paths into ascending byte order (comparePrefix order, a leading part first).
void sortFileList(std::vector<std::string>& list);

}  // namespace orv
