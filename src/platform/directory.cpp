/*
 * Provides case-insensitive wildcard matching for directory listings, path joining, and
 * WalkDirectory's move operations. A move passes the open handle to the new owner and leaves the
 * source with -1, so only one destructor closes it.
 */
#include "platform/directory.h"

#include "platform/path.h"

namespace platform {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool wildcardMatch(const char* name, const char* pattern) {
    // Iterative matcher with backtracking to the last '*'.
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            starP = ++pattern;
            starN = name;
        } else if (*pattern == '?' || lower(*pattern) == lower(*name)) {
            ++pattern;
            ++name;
        } else if (starP != nullptr) {
            pattern = starP;
            // The '*' takes one more character of the name and the pattern after it is retried:
            // for "ab.csv" against "*.csv", the '*' takes "", then "a", then "ab", and then ".csv"
            // matches.
            name = ++starN;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

}  // namespace

bool matchesPattern(const std::string& name, const std::string& pattern) {
    // Both catch-all patterns match any name without scanning it.
    if (pattern == "*.*" || pattern == "*") return true;
    return wildcardMatch(name.c_str(), pattern.c_str());
}

WalkDirectory::WalkDirectory(WalkDirectory&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_), id_(other.id_) {
    other.handle_ = -1;
}

WalkDirectory& WalkDirectory::operator=(WalkDirectory&& other) noexcept {
    if (this != &other) {
        // Closes this object's own handle first, so taking the other's does not leak it.
        release();
        path_ = std::move(other.path_);
        handle_ = other.handle_;
        id_ = other.id_;
        other.handle_ = -1;
    }
    return *this;
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == kPathSeparator) return dir + name;
    return dir + kPathSeparator + name;
}

}  // namespace platform
