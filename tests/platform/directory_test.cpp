/*
 * Tests directory listing and name patterns. listDirectory returns entries sorted in byte order,
 * without dot entries, and fails on a missing path or a file. matchesPattern ignores case and
 * handles * and ?.
 */
#include "platform/directory.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/path.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::writeFile;

// A trailing "/" marks directories, so the expected lists also check isDirectory.
std::vector<std::string> names(const std::vector<platform::DirEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name + (e.isDirectory ? "/" : ""));
    return out;
}

TEST(DirectoryListing, SortedByteOrderWithoutDotEntriesAndOnlyOfDirectories) {
    TempDir dir;
    // No two names differ only in case: Windows file systems would take them for one.
    for (const char* n : {"bb.csv", "a.CSV", "B.csv", "c.txt", "_x.csv", "a10.csv", "a2.csv"}) {
        writeFile(dir / n, "x");
    }
    testing_support::makeDirs(dir / "data.000");
    testing_support::makeDirs(dir / "Data.001");
    std::vector<platform::DirEntry> entries;
    ASSERT_TRUE(platform::listDirectory(dir.path(), "*.*", entries));
    // In byte order, uppercase sorts before "_", which sorts before lowercase. "a10" precedes "a2"
    // because '1' < '2'.
    EXPECT_EQ(names(entries),
              (std::vector<std::string>{"B.csv", "Data.001/", "_x.csv", "a.CSV", "a10.csv",
                                        "a2.csv", "bb.csv", "c.txt", "data.000/"}));
    // The same vector is reused, so the listing must replace earlier contents rather than append.
    ASSERT_TRUE(platform::listDirectory(dir.path(), "*.csv", entries));
    EXPECT_EQ(names(entries), (std::vector<std::string>{"B.csv", "_x.csv", "a.CSV", "a10.csv",
                                                        "a2.csv", "bb.csv"}));
    ASSERT_TRUE(platform::listDirectory(dir.path(), "*.wav", entries));
    EXPECT_TRUE(entries.empty());
    // A missing directory, or a file, cannot be listed.
    EXPECT_FALSE(platform::listDirectory(dir / "nope", "*.*", entries));
    EXPECT_FALSE(platform::listDirectory(dir / "c.txt", "*.*", entries));
}

TEST(DirectoryListing, PatternMatch) {
    using platform::matchesPattern;
    // "*.*" also matches a name with no dot.
    EXPECT_TRUE(matchesPattern("noext", "*.*"));
    EXPECT_TRUE(matchesPattern("20200917_083000.WAV", "*.wav"));
    EXPECT_TRUE(matchesPattern("x.wav", "*.WAV"));
    EXPECT_FALSE(matchesPattern("x.wave", "*.wav"));
    EXPECT_FALSE(matchesPattern("xwav", "*.wav"));
    // The * matches an empty stem, so ".csv" is accepted.
    EXPECT_TRUE(matchesPattern(".csv", "*.csv"));
    EXPECT_TRUE(matchesPattern("a.b.csv", "*.csv"));
    // Each ? stands for exactly one character, so a fourth digit fails.
    EXPECT_TRUE(matchesPattern("data.000", "data.???"));
    EXPECT_FALSE(matchesPattern("data.0000", "data.???"));
}

}  // namespace
