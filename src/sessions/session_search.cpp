/*
 * Finds session directories under the search paths and appends them to a SessionTable.
 * findSessions builds one SessionSearch, whose accepted sets are seeded from the table and whose
 * walk set and sessionsSeen counter are shared by all later calls. It opens each search path, and
 * scanListed walks the open directory handles, passing each subdirectory that holds data.000 to
 * addSession. addSession turns away duplicates, reads the information file, lists the data files
 * and the optional wave files, and appends the record.
 */
#include "sessions/session_search.h"

#include <algorithm>

#include "platform/directory.h"
#include "platform/error_text.h"
#include "platform/path.h"
#include "sessions/session_info.h"

namespace orv {
namespace {

// Only the first five characters are compared, ignoring case, so "*.WAV" counts as a wave pattern
// and the rest of the pattern is not looked at.
bool isWavePattern(std::string_view pattern) {
    constexpr std::string_view kWave = "*.wav";
    if (pattern.size() < kWave.size()) return false;
    for (std::size_t i = 0; i < kWave.size(); ++i) {
        const char c = pattern[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kWave[i]) return false;
    }
    return true;
}

// A walk keeps the handles of at most this many levels it will come back to; below them a
// directory opens its later subdirectories by path.
constexpr std::size_t kHeldLevels = 64;

bool holdsDataDirectory(const std::vector<platform::DirEntry>& entries) {
    // The exact name (case-sensitive); a link to a directory counts as one.
    return std::any_of(entries.begin(), entries.end(), [](const platform::DirEntry& e) {
        return e.isDirectory && e.name == "data.000";
    });
}

// scanDirectory over an open directory and its entries.
bool scanListed(SessionSearch& search, platform::WalkDirectory& dir,
                const std::vector<platform::DirEntry>& entries) {
    // This is the index of the last subdirectory entry, so the parent's handle can be released
    // once its last child is open. For the entries a/, f.txt, b/ it is 2, and it is entries.size()
    // when there is no subdirectory.
    std::size_t lastDirectory = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].isDirectory) lastDirectory = i;
    }
    // Marks this directory as an ancestor until the erase at the end. A child already in the set
    // is still listed and tested, but it is not walked again.
    search.walk.insert(dir.id());
    // Each candidate or recursive scan overwrites this value, so it reports the last of them. A
    // child that cannot be opened or listed sets it to false only in a recursive search.
    bool result = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const platform::DirEntry& entry = entries[i];
        if (!entry.isDirectory) continue;
        platform::WalkDirectory child;
        bool opened = false;
        if (entry.isLink) {
            // Sessions below a link are named by the path they lie at, as every other's.
            std::string target;
            opened =
                platform::canonicalDirectory(platform::joinPath(dir.path(), entry.name), target) &&
                search.lister.open(target, child, nullptr);
        } else {
            opened = search.lister.openChild(dir, entry.name, child);
        }
        // No handle is kept for a level the walk will not come back to.
        if (i == lastDirectory || search.walk.size() > kHeldLevels) dir.release();
        std::vector<platform::DirEntry> childEntries;
        if (!opened || !search.lister.list(child, childEntries, nullptr)) {
            if (search.options.recursive) result = false;
            continue;
        }
        if (holdsDataDirectory(childEntries)) {
            // Passing the child's identity spares addSession a second lookup. The session is named
            // by entry.name under this directory's path.
            result = addSession(search, entry.name, false, dir.path(), &child.id());
        }
        // A session directory is searched further as well, so a recursive search also finds
        // sessions nested inside other sessions.
        if (search.options.recursive && !search.walk.contains(child.id())) {
            result = scanListed(search, child, childEntries);
        }
    }
    search.walk.erase(dir.id());
    return result;
}

// Opens a search path and lists it; false, with the system's error code, when it cannot be.
bool openSearchPath(SessionSearch& search, const std::string& path, platform::WalkDirectory& dir,
                    std::vector<platform::DirEntry>& entries, int& error) {
    if (path.empty()) {  // not the current directory
        error = platform::notFoundError();
        return false;
    }
    // The walk starts from the canonical path, which the session paths below it begin with.
    std::string canonical;
    // When the path cannot be resolved, the walk starts from the path as given.
    if (!platform::canonicalDirectory(path, canonical)) canonical = path;
    return search.lister.open(canonical, dir, &error) && search.lister.list(dir, entries, &error);
}

}  // namespace

// Sessions already in the table count as accepted, so this search reports them as duplicates
// instead of adding them again. A session path whose identity cannot be read is remembered by name
// only.
SessionSearch::SessionSearch(const SessionSearchOptions& o, SessionTable& t,
                             platform::Console& console)
    : options(o), lister(o.lister != nullptr ? *o.lister : platformLister), table(t), out(console) {
    for (const SessionRecord& record : table.entries) {
        platform::DirectoryId id;
        if (platform::directoryId(record.sessionPath, id)) acceptedDirectories.insert(id);
        acceptedNames.insert(record.sessionName);
    }
}

std::uint32_t findSessions(const SearchPathList& paths, const SessionSearchOptions& options,
                           SessionTable& table, platform::Console& out) {
    SessionSearch search(options, table, out);
    for (const std::string& path : paths.paths) {
        platform::WalkDirectory dir;
        std::vector<platform::DirEntry> entries;
        int error = 0;
        if (!openSearchPath(search, path, dir, entries, error)) {
            out.print("ERR: %s : %s - not searched\r\n", path.c_str(),
                      platform::errorText(error).c_str());
            continue;
        }
        // sessionsSeen counts duplicates too, so a path that holds only known sessions does not
        // get the "No session" message.
        const std::size_t before = search.sessionsSeen;
        // For example, a path whose subdirectories hold no sessions but which has its own data.000
        // is added here as given.
        if (!scanListed(search, dir, entries) && holdsDataDirectory(entries)) {
            addSession(search, path, true, std::string());
        }
        if (search.sessionsSeen == before) out.print("MSG: No session under %s\r\n", path.c_str());
    }
    return table.count();
}

bool scanDirectory(SessionSearch& search, const std::string& path) {
    platform::WalkDirectory dir;
    std::vector<platform::DirEntry> entries;
    int error = 0;
    return openSearchPath(search, path, dir, entries, error) && scanListed(search, dir, entries);
}

bool hasDataDirectory(const std::string& path) {
    std::vector<platform::DirEntry> entries;
    return platform::listDirectory(path, "data.000", entries) && holdsDataDirectory(entries);
}

std::string buildSessionPath(const std::string& name, bool isGivenPath,
                             const std::string& parentDir) {
    // A given path that already ends in the separator is kept unchanged, and an empty given path
    // becomes the separator alone.
    std::string path = isGivenPath ? name : platform::joinPath(parentDir, name);
    if (path.empty() || path.back() != platform::kPathSeparator) path += platform::kPathSeparator;
    return path;
}

bool addSession(SessionSearch& search, const std::string& name, bool isGivenPath,
                const std::string& parentDir, const platform::DirectoryId* id) {
    SessionTable& table = search.table;
    // Duplicates: the same directory as an accepted session (however it is reached), or a
    // subdirectory named like an accepted session.
    platform::DirectoryId dir;
    // The walk passes the identity it already has. Otherwise the identity is looked up by path,
    // and if that lookup fails only the name test remains.
    bool identified = id != nullptr;
    if (identified) {
        dir = *id;
    } else {
        identified =
            platform::directoryId(isGivenPath ? name : platform::joinPath(parentDir, name), dir);
    }
    // The name test applies only to subdirectories and compares the directory name with the
    // session names read from accepted information files. A search path given directly is matched
    // by identity alone.
    if ((!isGivenPath && search.acceptedNames.contains(name)) ||
        (identified && search.acceptedDirectories.contains(dir))) {
        search.out.print("MSG: Duplicate Session Found - \"%s\". Using first instance\r\n",
                         name.c_str());
        // A duplicate counts as seen and as success, so the caller does not treat the directory as
        // a failure.
        ++search.sessionsSeen;
        return true;
    }

    SessionRecord candidate;
    candidate.sessionPath = buildSessionPath(name, isGivenPath, parentDir);
    if (candidate.sessionPath.size() > SessionRecord::kMaxPathLength) {
        search.out.print(
            "ERR: Session path %s is longer than %zu characters - session not added\r\n",
            candidate.sessionPath.c_str(), SessionRecord::kMaxPathLength);
        return false;
    }
    // The information file must read cleanly and at least one *.csv must exist before the record
    // is kept. Wave files are optional, so a session without them is still accepted.
    if (!readSessionInfoFile(candidate, search.out)) return false;
    if (!listSessionFiles(candidate, "*.csv")) return false;
    sortFileList(candidate.dataFiles);
    if (search.options.needWaveFiles && listSessionFiles(candidate, "*.wav")) {
        sortFileList(candidate.waveFiles);
    }
    // The sets are updated only for accepted sessions, so a refused directory can still be tried
    // again by another path.
    search.acceptedNames.insert(candidate.sessionName);
    if (identified) search.acceptedDirectories.insert(dir);
    table.entries.push_back(std::move(candidate));
    ++search.sessionsSeen;
    search.out.print("MSG: Added - \"%s\".\r\n", name.c_str());
    return true;
}

bool listSessionFiles(SessionRecord& record, const std::string& pattern) {
    // The pattern chooses the target list. The list is emptied first, so a second call replaces
    // its contents rather than adding to them.
    std::vector<std::string>& list = isWavePattern(pattern) ? record.waveFiles : record.dataFiles;
    list.clear();
    std::vector<platform::DirEntry> entries;
    // Only directories whose names start with "data" (case-sensitive) are searched, in listing
    // order. Sorting is left to the caller.
    if (!platform::listDirectory(record.sessionPath, "*.*", entries)) return false;
    bool any = false;
    for (const platform::DirEntry& entry : entries) {
        if (entry.isDirectory && entry.name.starts_with("data") &&
            listFilesInDirectory(record.sessionPath, entry.name, pattern, list)) {
            any = true;
        }
    }
    return any;
}

bool listFilesInDirectory(const std::string& base, const std::string& dir,
                          const std::string& pattern, std::vector<std::string>& list) {
    std::vector<platform::DirEntry> entries;
    if (!platform::listDirectory(platform::joinPath(base, dir), pattern, entries)) return false;
    bool added = false;
    for (const platform::DirEntry& entry : entries) {
        if (entry.isDirectory) continue;  // only files are recordings
        list.push_back(dir + platform::kPathSeparator + entry.name);
        added = true;
    }
    return added;
}

int comparePrefix(std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        // Past the end of b, a byte is compared with 0, so "x10" is greater than "x1", while "x1"
        // compared with "x10" gives 0.
        const auto cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0U;
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

void sortFileList(std::vector<std::string>& list) {
    std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        const int c = comparePrefix(a, b);
        // Ties under comparePrefix go to the shorter string, so "x1" sorts before "x10". This is
        // byte order, not numeric order, so "x10" also sorts before "x2".
        return c < 0 || (c == 0 && a.size() < b.size());
    });
}

}  // namespace orv
