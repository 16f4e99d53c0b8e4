/*
 * Tests for the session search: each test lays out session directories under a temporary root,
 * runs findSessions through the fixture's search helper, and checks both the console text and the
 * table it produced. The helper always searches a copy of the fixture's starting table, so
 * presetting that table (as the growth test does) shapes every search in a test without one search
 * feeding the next. The tests cover listing order and sorted file lists, which candidates are
 * refused, recursion and link loops, how often each directory is opened and listed, unsearchable
 * search paths, duplicates and table growth, and the path and sort helpers called directly.
 */
#include "sessions/session_search.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/directory.h"
#include "platform/error_text.h"
#include "support/session_builder.h"
#include "support/test_support.h"

namespace {

using testing_support::namedSession;
using testing_support::native;
using testing_support::SessionLayout;
using Strings = std::vector<std::string>;

// Canonical form of path, as canonicalDirectory writes it into out; expected paths are built from
// this form because a session reached through a link is recorded under its resolved directory.
std::string real(const std::string& path) {
    std::string out;
    platform::canonicalDirectory(path, out);
    return out;
}
// Line printed for an accepted session: a subdirectory candidate shows its directory name, a
// search path that is itself a session shows the path as it was given.
std::string added(const std::string& name) { return "MSG: Added - \"" + name + "\".\r\n"; }
// Line printed when a candidate matches a session already in the table; the table keeps the
// earlier entry.
std::string duplicate(const std::string& name) {
    return "MSG: Duplicate Session Found - \"" + name + "\". Using first instance\r\n";
}

// root is declared after tmp so that tmp exists when real(tmp.path()) initialises root; out holds
// the last search's console text and found its resulting table.
class SearchTest : public ::testing::Test {
protected:
    testing_support::TempDir tmp;
    std::string root = real(tmp.path());
    orv::SessionTable table;
    std::string out;

    std::string session(const std::string& rel, const SessionLayout& layout) {
        return testing_support::writeSession(native(root + "/" + rel), layout);
    }
    std::string session(const std::string& rel) {
        // The default layout is named after the last path component: "group/S1" gives "S1", and a
        // name with no '/' gives npos + 1, which is 0, so the whole string.
        return session(rel, namedSession(rel.substr(rel.find_last_of('/') + 1)));
    }
    // Runs a search over a copy of `table`; returns what it printed.
    std::string search(const Strings& paths, bool recursive = false, bool needWave = false,
                       orv::DirectoryLister* lister = nullptr) {
        orv::SessionSearchOptions options;
        options.recursive = recursive;
        options.needWaveFiles = needWave;
        options.lister = lister;
        orv::SearchPathList list{paths};
        out.clear();
        platform::Console console(&out);
        // Copying leaves table untouched, so each search in a test starts from the same entries.
        found = table;
        const std::uint32_t count = orv::findSessions(list, options, found, console);
        // The returned count must agree with the number of entries in the resulting table.
        EXPECT_EQ(count, found.count());
        return out;
    }
    Strings paths() const {
        Strings p;
        for (const auto& e : found.entries) p.push_back(e.sessionPath);
        return p;
    }
    orv::SessionTable found;
};

// Sorting is by bytes: "data.000/" comes before "data/" because '.' (0x2E) is less than '/'
// (0x2F), and "A.CSV" before "c.csv" because 'A' is less than 'c'.
TEST_F(SearchTest, SubdirectorySessionsInListingOrderWithSortedFileLists) {
    SessionLayout layout = namedSession("b");
    layout.levelFiles[0].name = "c.csv";
    layout.levelFiles.push_back({"data.000", "A.CSV", {}, {}});
    layout.levelFiles.push_back({"data.001", "b.csv", {}, {}});
    layout.levelFiles.push_back({"data", "z.csv", {}, {}});
    // Files outside a data directory, like this one, must not appear in dataFiles.
    layout.levelFiles.push_back({"other", "x.csv", {}, {}});  // not a data directory
    layout.extraDirs = {"data.000/dir.csv", "data.002"};      // not a file; visited last, empty
    layout.waveFiles = {"data.001/2.wav", "data.000/1.WAV", "data/a.wav"};
    session("b", layout);
    session("a");
    session("C");
    // Sessions are added in the order the directory listing gives them, here C, a, b.
    EXPECT_EQ(search({root}), added("C") + added("a") + added("b"));
    EXPECT_EQ(paths(), (Strings{native(root + "/C/"), native(root + "/a/"), native(root + "/b/")}));
    EXPECT_EQ(found.entries[2].dataFiles,
              (Strings{native("data.000/A.CSV"), native("data.000/c.csv"), native("data.001/b.csv"),
                       native("data/z.csv")}));
    // Wave files are gathered only when needWaveFiles is set, which the first search leaves false.
    EXPECT_TRUE(found.entries[2].waveFiles.empty());
    search({root}, false, true);
    // As with the level files, wave files may be in any of the data directories.
    EXPECT_EQ(found.entries[2].waveFiles,
              (Strings{native("data.000/1.WAV"), native("data.001/2.wav"), native("data/a.wav")}));
}

// Each of the four candidates is refused: n1 has its level file only in data.001, n2 has no
// information file, n3 has a wave file but no .csv, and n4 uses DATA.000 in capitals.
TEST_F(SearchTest, CandidatesThatAreNotSessions) {
    SessionLayout data001 = namedSession("n1"), noInfo = data001, noCsv = data001, upper = data001;
    data001.levelFiles[0].dataDir = "data.001";
    noInfo.writeInfo = false;
    noCsv.levelFiles[0].name = "hour.txt";
    noCsv.waveFiles = {"data.000/x.wav"};
    upper.levelFiles[0].dataDir = "DATA.000";
    session("n1", data001);
    session("n2", noInfo);
    session("n3", noCsv);
    session("n4", upper);
    // Session paths of 259 characters fit, 260 do not.
    const std::string parent = std::string(246 - root.size(), 'd');
    session(parent + "/longsession");
    session(parent + "/longsessio");
    // The first search path holds only the refused candidates, since the non-recursive search does
    // not descend into parent.
    EXPECT_EQ(search({root, native(root + "/" + parent)}, false, true),
              "MSG: No session under " + root + "\r\n" + added("longsessio") +
                  "ERR: Session path " + native(root + "/" + parent + "/longsession/") +
                  " is longer than 259 characters - session not added\r\n");
}

// S1 sits inside a plain directory and S2 inside S1, so only a recursive search reaches them;
// "loop" points back at root and must not be walked forever.
TEST_F(SearchTest, NestedSessionsOnlyWithRecursionAndNoLinkLoops) {
    session("group/S1");
    session("group/S1/inner/S2");
    session("S0");
    testing_support::TempDir other;
    testing_support::writeSession(other / "S3", namedSession("S3"));
    // Where there are no symbolic links, only the nesting is tested.
    const bool links = testing_support::makeSymlink(root, native(root + "/loop")) &&
                       testing_support::makeSymlink(other.path(), native(root + "/link"));
    EXPECT_EQ(search({root}), added("S0"));
    EXPECT_EQ(search({root}, true),
              added("S0") + added("S1") + added("S2") + (links ? added("S3") : ""));
    Strings expected{native(root + "/S0/"), native(root + "/group/S1/"),
                     native(root + "/group/S1/inner/S2/")};
    // S3 is found through "link" but recorded under the canonical path of the directory the link
    // points to.
    if (links) expected.push_back(native(real(other.path()) + "/S3/"));
    EXPECT_EQ(paths(), expected);
}

// The walk opens each directory once, by its name inside its parent (only a search path by
// its whole path), and lists it once: its work grows with the number of directories, not
// with their depth (a chain of 1,000 took seconds, cubic in the depth).
TEST_F(SearchTest, DeepChainsAreWalkedOnceByName) {
    // Forwards every call to the default lister and counts them, along with the longest name
    // passed to openChild.
    struct Counting : orv::DirectoryLister {
        std::size_t roots = 0, children = 0, lists = 0, longestName = 0;
        bool open(const std::string& path, platform::WalkDirectory& dir, int* error) override {
            ++roots;
            return DirectoryLister::open(path, dir, error);
        }
        bool openChild(const platform::WalkDirectory& parent, const std::string& name,
                       platform::WalkDirectory& child) override {
            ++children;
            longestName = std::max(longestName, name.size());
            return DirectoryLister::openChild(parent, name, child);
        }
        bool list(const platform::WalkDirectory& dir, std::vector<platform::DirEntry>& out,
                  int* error) override {
            ++lists;
            return DirectoryLister::list(dir, out, error);
        }
    } counting;
    std::string chain;
    for (int depth = 0; depth < 300; ++depth) {
        chain += depth == 10 ? "S/c/" : "c/";
        // makeDirs is called at each depth, so each call creates only one new level.
        testing_support::makeDirs(native(root + "/" + chain));  // one level at a time
    }
    // find("/S/") locates the S inserted at depth 10, so the session is written ten levels down,
    // with the rest of the chain continuing beneath it.
    session(chain.substr(0, chain.find("/S/")) + "/S");
    EXPECT_EQ(search({root}, true, false, &counting), added("S"));
    // 300 chain directories, the session's and its data directory.
    EXPECT_EQ(counting.roots, 1U);
    // 302 = the 300 "c" directories plus S plus its data.000, each opened once by name from its
    // parent.
    EXPECT_EQ(counting.children, 302U);
    // 303 = the search path plus those 302 directories, each listed once.
    EXPECT_EQ(counting.lists, 303U);
    // Only single components are ever passed, never accumulated paths; the longest is "data.000",
    // at 8 characters.
    EXPECT_EQ(counting.longestName, 8U);  // "data.000"
}

// A search path that cannot be searched is named with the reason; one that holds no session
// says so.
TEST_F(SearchTest, SearchPathsWithoutSessionsAreNamed) {
    testing_support::writeFile(native(root + "/file"), "x");
    testing_support::makeDirs(native(root + "/empty"));
    const std::string missing = native(root + "/missing"), file = native(root + "/file"),
                      empty = native(root + "/empty");
    // The expected error text is produced from the error code that WalkDirectory::open itself
    // reports for the same path.
    const auto notSearched = [](const std::string& path) {
        platform::WalkDirectory dir;
        int error = 0;
        EXPECT_FALSE(dir.open(path, &error));
        return "ERR: " + path + " : " + platform::errorText(error) + " - not searched\r\n";
    };
    // An empty path is not the current directory.
    EXPECT_EQ(search({missing, file, empty, ""}),
              notSearched(missing) + notSearched(file) + "MSG: No session under " + empty +
                  "\r\nERR:  : " + platform::errorText(platform::notFoundError()) +
                  " - not searched\r\n");
}

TEST_F(SearchTest, SearchPathThatIsItselfASession) {
    // The guard puts the current directory back after the test changes it.
    testing_support::CurrentDirGuard guard;
    session("top");
    ASSERT_TRUE(platform::setCurrentDirectory(root));
    const std::string top = native(root + "/top/");
    // "top" and the absolute path name the same session: the relative form is added first and the
    // absolute one is reported as its duplicate.
    EXPECT_EQ(search({"top", top}), added("top") + duplicate(top));
    EXPECT_EQ(paths(), Strings{native("top/")});
    std::string cwd;
    ASSERT_TRUE(platform::getCurrentDirectory(cwd));
    // The search must leave the current directory where it was.
    EXPECT_EQ(cwd, root);
}

// The scan's result is its last candidate's: a search path that is a session and holds
// sessions is itself added only when the last of them was refused.
TEST_F(SearchTest, LastCandidateDecidesWhetherTheSearchPathIsTested) {
    session("P");
    session("P/A");
    const std::string p = native(root + "/P");
    // P holds session A and A is its last candidate, so P itself is not tested.
    EXPECT_EQ(search({p}), added("A"));
    SessionLayout refused = namedSession("Z");
    refused.writeInfo = false;
    session("P/Z", refused);
    // Z, having no information file, is refused and is now the last candidate, so P is tested and
    // added under its path as given.
    EXPECT_EQ(search({p}), added("A") + added(p));
}

TEST_F(SearchTest, DuplicatesCompareWholeDirectories) {
    session("x/S1");
    session("x/S10");
    const std::string x = native(root + "/x");
    const std::string s1 = native(x + "/S1"), s10 = native(x + "/S10"),
                      dotS1 = native(x + "/./S1/");
    // S1 is not taken as a duplicate of S10 just because it is a prefix of that name.
    EXPECT_EQ(search({s10, s1}), added(s10) + added(s1));
    // x/./S1/ is the same directory as the S1 found inside x, so it is the duplicate.
    EXPECT_EQ(search({x, dotS1}), added("S1") + added("S10") + duplicate(dotS1));
    const SessionLayout renamed = namedSession("not the directory name");
    session("y/S2", renamed);
    const std::string y = native(root + "/y"), s2 = native(root + "/y/S2");
    // y/S2 names its session differently, yet S2 found again inside y is still the duplicate.
    EXPECT_EQ(search({s2, y}), added(s2) + duplicate("S2"));
    // A subdirectory named like an accepted session is a duplicate whatever it holds.
    session("z/S10", renamed);
    EXPECT_EQ(search({x, native(root + "/z")}), added("S1") + added("S10") + duplicate("S10"));
}

TEST_F(SearchTest, TheTableGrowsBeyond1024Sessions) {
    // 1024 preset entries with entry 5 named S1, so S1 under root is a duplicate and two more
    // additions take the count to 1026.
    table.entries.resize(1024);
    table.entries[5].sessionName = "S1";
    session("S1");
    session("S2");
    session("S3");
    EXPECT_EQ(search({root}), duplicate("S1") + added("S2") + added("S3"));
    EXPECT_EQ(found.count(), 1026U);
}

TEST(SessionSearchParts, PathsAndFileOrder) {
    // A root parent does not get a second separator.
    EXPECT_EQ(orv::buildSessionPath("S1", false, native("/")), native("/S1/"));  // a root parent
    EXPECT_EQ(orv::buildSessionPath("S1", false, native("/data")), native("/data/S1/"));
    // With the second argument true, the name is used as the whole path and the parent is ignored.
    EXPECT_EQ(orv::buildSessionPath(native("rel/S1/"), true, ""), native("rel/S1/"));
    // Zero when the first string is a prefix of the second; positive when the longer one comes
    // first.
    EXPECT_EQ(orv::comparePrefix("data", "data.000"), 0);
    EXPECT_GT(orv::comparePrefix("data.000", "data"), 0);
    // 0xE9 read as unsigned is greater than 'z' (0x7A).
    EXPECT_GT(orv::comparePrefix("\xe9", "z"), 0);  // bytes compare unsigned
    Strings list{"data/a.csv", "data.000/b.csv.csv", "data.000/b.csv", "data.000/B.csv"};
    // Byte order puts "B" before "b", "b.csv" before "b.csv.csv", and "data.000/" before "data/".
    orv::sortFileList(list);
    EXPECT_EQ(list,
              (Strings{"data.000/B.csv", "data.000/b.csv", "data.000/b.csv.csv", "data/a.csv"}));
}

}  // namespace
