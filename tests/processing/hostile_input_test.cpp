// Damaged and hostile sessions: a bad input costs only itself and is named in a message,
// result files never leave the output directory, and lost results show in the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/directory.h"
#include "support/result_csv.h"
#include "support/session_builder.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

// Offset of line `n` (0-based) of a text.
std::size_t lineStart(const std::string& text, std::size_t n) {
    // Steps past `n` newline characters, so with CR LF endings the offset lands just after the LF,
    // on the first character of line `n`.
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) at = text.find('\n', at) + 1;
    return at;
}
// File line of a record of levelFile() (slot 1 is line 7).
std::size_t slotLine(std::size_t slot) { return 6 + slot - 1; }

// Three whole minutes at 50 dB: slots 1..1800, giving the rows 08:01, 08:02, 08:03 with -i 1.
std::string levelFile(const LevelFileHeader& header = {}) {
    // Each of the 1800 rows gets 50 dB in all four level fields, so any change in a result comes
    // only from a case's damage.
    return levelFileText(header, makeRows(1800, 1, [](std::size_t, LevelRow& r) {
                             r.splA = r.splC = r.leqA = r.leqC = 50.0F;
                         }));
}

// Resuming the search after the inserted text means a replacement is never rescanned; turning
// "\r\n" into "\r" or "\n" therefore passes over each line end exactly once.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

class HostileInput : public ToolTest {
protected:
    // Canonical session directory, as messages name it.
    std::string sessionDir(const std::string& name) const {
        std::string canonical;
        platform::canonicalDirectory(sessions(), canonical);
        return platform::joinPath(canonical, name);
    }
    // Writes the session without its generated level files, then puts `levelText` in as the 08
    // hour file. The returned path is built on the canonical session directory in native form, so
    // it matches how error messages spell the file.
    std::string writeNamed(const std::string& name, const std::string& levelText) {
        SessionLayout layout = namedSession(name);
        layout.levelFiles.clear();
        writeSession(sessions() + "/" + name, layout);
        writeFile(sessions() + "/" + name + "/data.000/20200917_08.csv", levelText);
        return native(sessionDir(name) + "/data.000/20200917_08.csv");
    }
};

// All cases are written as separate sessions and handled in one run. Each checks that damage costs
// only the damaged lines, and that the file is named in one message with the first bad line and
// the count skipped.
TEST_F(HostileInput, MalformedRecordsCostOnlyTheirOwnLines) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        std::size_t firstBadLine, badLines;  // 0: no message
        std::size_t rows;
        bool firstRowMarked;  // a record is missing or out of place in the first minute
    };
    // Overwrites a single character at `column` of the slot's record, leaving the line's length
    // and its line end otherwise intact.
    const auto atSlot = [](std::size_t slot, std::size_t column, const std::string& with) {
        return [=](std::string& t) { t.replace(lineStart(t, slotLine(slot)) + column, 1, with); };
    };
    // Replaces the record's text up to its CR, so the CR LF stays and the line count does not
    // change.
    const auto replaceLine = [](std::size_t slot, const std::string& with) {
        return [=](std::string& t) {
            const std::size_t at = lineStart(t, slotLine(slot));
            t.replace(at, t.find('\r', at) - at, with);
        };
    };
    const Case cases[] = {
        {"Clean", [](std::string&) {}, 0, 0, 3, false},
        {"NulByte", atSlot(100, 3, std::string(1, '\0')), slotLine(100) + 1, 1, 3, true},
        {"NonAscii", atSlot(100, 8, "\xe9"), slotLine(100) + 1, 1, 3, true},
        {"CutLine", replaceLine(100, "0:10.0,50"), slotLine(100) + 1, 1, 3, true},
        {"GarbageLine",
         [](std::string& t) {
             // Ten MiB of 'x' inserted as a new line before slot 100: that one line is skipped and
             // no record goes missing, so the first row stays unmarked.
             t.insert(lineStart(t, slotLine(100)), std::string(10 << 20, 'x') + "\r\n");
         },
         slotLine(100) + 1, 1, 3, false},
        {"LevelsAbove250",
         [&](std::string& t) {
             replaceLine(700, "1:10.0,250.0,50.0,50.0,50.0,0,12.6")(t);  // the highest level
             replaceLine(200, "0:20.0,50.0," + std::string(400, '9') + ",50.0,50.0,0,12.6")(t);
             replaceLine(100, "0:10.0,250.1,50.0,50.0,50.0,0,12.6")(t);
         },
         slotLine(100) + 1, 2, 3, true},
        {"CutLastLine", [](std::string& t) { t.resize(t.size() - 4); }, slotLine(1800) + 1, 1, 2,
         false},
        {"CrLineEnds", [](std::string& t) { replaceAll(t, "\r\n", "\r"); }, 0, 0, 3, false},
        {"LfLineEnds", [](std::string& t) { replaceAll(t, "\r\n", "\n"); }, 0, 0, 3, false},
        {"Second60", replaceLine(600, "0:60.0,50.0,50.0,50.0,50.0,0,12.6"), 0, 0, 2, true},
        {"Tenth10", replaceLine(300, "0:29.10,50.0,50.0,50.0,50.0,0,12.6"), 0, 0, 3, true},
    };
    // Paths are pushed in the order of `cases`, so paths[i] is the level file of cases[i] in the
    // checks below.
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        std::string text = levelFile();
        c.damage(text);
        paths.push_back(writeNamed(c.name, text));
    }
    // Malformed records never fail the run: every case shares this one run and status 0 is
    // required.
    const RunResult r = run({"-i", "1"});
    ASSERT_EQ(r.status, 0) << r.output;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string message = "ERR: " + paths[i] + " has malformed records - first at line " +
                                    std::to_string(c.firstBadLine) + ", " +
                                    std::to_string(c.badLines) + " line(s) skipped\r\n";
        // The message must appear exactly when the case expects skipped lines.
        EXPECT_EQ(r.output.find(message) != std::string::npos, c.badLines > 0) << r.output;
        // find equal to rfind: the file is named in at most one ERR line.
        EXPECT_EQ(r.output.find("ERR: " + paths[i]), r.output.rfind("ERR: " + paths[i]));
        const auto rows = resultRows(out() + "/" + c.name + ".csv");
        EXPECT_EQ(rows.size(), c.rows);
        if (rows.size() < 2) continue;
        EXPECT_EQ(rows[0].back() == "Errors Found in Interval", c.firstRowMarked);
        // A row of 16 fields has no errors mark; only the first minute's row may carry one.
        EXPECT_EQ(rows[1].size(), 16U);  // no errors mark
    }
    EXPECT_EQ(resultRows(out() + "/LevelsAbove250.csv")[1][3], "250.0");  // Lmax
    // Line ends of any kind give the same results as the logger's CR LF.
    for (const char* name : {"CrLineEnds", "LfLineEnds"})
        EXPECT_EQ(readFile(out() + "/" + name + ".csv"), readFile(out() + "/Clean.csv"));
}

// Level files that give no records: each is named with what was wrong, the session's other
// file and the next session are processed as if it were not there.
TEST_F(HostileInput, DamagedFilesCostNothingElse) {
    struct Case {
        const char* name;
        std::function<bool(const std::string& path)> make;  // false: not on this platform
        const char* problem;
    };
    // The comma operator writes the file and then yields true, so text cases are staged on every
    // platform.
    const auto text = [](std::string content) {
        return [content](const std::string& path) { return writeFile(path, content), true; };
    };
    const auto dated = [&](unsigned day, unsigned month, unsigned year, unsigned hour) {
        LevelFileHeader h;
        h.day = day, h.month = month, h.year = year, h.hour = hour;
        return text(levelFile(h));
    };
    const Case cases[] = {
        {"Empty", text(""), " is empty - skipped"},
        {"CutHeader", text(levelFile().substr(0, 60)), " has a cut or malformed header - skipped"},
        {"Zeros", dated(0, 0, 0, 8), " has an invalid date or hour in its header (00/00/0000 08)"},
        {"Feb31", dated(31, 2, 2020, 8),
         " has an invalid date or hour in its header (31/02/2020 08)"},
        {"Hour99", dated(17, 9, 2020, 99),
         " has an invalid date or hour in its header (17/09/2020 99)"},
        {"Fifo", makeFifo, " is not a regular file - skipped"},
        {"Huge",
         [](const std::string& p) {
             writeFile(p, "");
             // A sparse file of 2^40 bytes is far above the 64 MiB limit.
             makeSparseFile(p, 1ULL << 40);
             return true;
         },
         " is larger than 64 MiB - skipped"},
    };
    // Baseline results of an undamaged session, compared after each case to show that the damaged
    // session leaves it untouched.
    SessionLayout good = namedSession("Good");
    good.levelFiles[0].rows = makeRows(1800, 1);
    writeSession(sessions() + "/Good", good);
    ASSERT_EQ(run({"-i", "1"}).status, 0);
    const std::string clean = readFile(out() + "/Good.csv");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The session gets a good 08 file. The damaged file is staged as the 07 file of the same
        // session.
        const std::string damaged = writeNamed(std::string("A") + c.name, levelFile());
        // Swaps the trailing "08.csv" of the returned path for "07.csv", giving the damaged file's
        // name as messages spell it.
        const std::string bad = damaged.substr(0, damaged.size() - 6) + "07.csv";
        // A case that cannot be staged on this platform has its session removed, so it cannot
        // affect later runs.
        if (!c.make(sessions() + "/A" + c.name + "/data.000/20200917_07.csv")) {
            std::filesystem::remove_all(sessions() + "/A" + c.name);
            continue;
        }
        const RunResult r = run({"-i", "1"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.output.find("ERR: " + bad + c.problem), std::string::npos) << r.output;
        // Three rows show that the session's good 08 file was still processed in full.
        EXPECT_EQ(resultRows(out() + "/A" + c.name + ".csv").size(), 3U);
        EXPECT_EQ(readFile(out() + "/Good.csv"), clean);
        // Removing the case's session keeps the next case's run from meeting it again.
        std::filesystem::remove_all(sessions() + "/A" + c.name);
    }
}

TEST_F(HostileInput, SessionNamesStayInsideTheOutputDirectory) {
    struct Case {
        const char* dir;
        std::string info;
        const char* fileName;  // of the general results; nullptr: session not added
        std::string message;   // after "ERR: "
    };
    const Case cases[] = {
        {"Up", "SESSION NAME: ../escaped\r\n", "_._escaped",
         "Session name of %s cannot be used as a file name - using \"_._escaped\""},
        {"Ctl",
         "SESSION NAME: a\\b\x01"
         "c\r\n",
         "a_b_c", "Session name of %s cannot be used as a file name - using \"a_b_c\""},
        {"Dot", "SESSION NAME: .hidden\r\n", "_hidden",
         "Session name of %s cannot be used as a file name - using \"_hidden\""},
        {"Unnamed", "", "Unnamed",
         "Session name of %s cannot be used as a file name - using \"Unnamed\""},
        {"Dup1", "SESSION NAME: Dup\r\n", "Dup", ""},
        {"Dup2", "SESSION NAME: Dup\r\n", "Dup_2",
         "Session name \"Dup\" already used in this run - results of %s named \"Dup_2\""},
        {"Dup3", "SESSION NAME: Dup\r\n", "Dup_3",
         "Session name \"Dup\" already used in this run - results of %s named \"Dup_3\""},
        {"Key", "SESSION NAME: Key\r\nTWEIGHT: 1\r\n" + std::string(60, 'k') + "\r\n", nullptr,
         "%sKey.inf line 3: key longer than 49 characters - session not added"},
        {"Fifo", "", nullptr, "%sFifo.inf is not a regular file - skipped"},
    };
    std::string leftOut;  // the Fifo case, where there are no FIFOs
    for (const Case& c : cases) {
        SessionLayout layout;
        // An empty layout with no generated .inf, so each case's .inf holds exactly `c.info`.
        layout.info = {};
        layout.writeInfo = false;
        const std::string dir = writeSession(sessions() + "/" + c.dir, layout);
        const std::string inf = dir + "/" + c.dir + ".inf";
        if (std::string(c.dir) != "Fifo") {
            writeFile(inf, c.info);
        } else if (!makeFifo(inf)) {
            std::filesystem::remove_all(dir);
            leftOut = c.dir;
        }
    }
    // Both output layouts must keep names inside `out()`: flat files and the per-session folders
    // of -bin.
    for (const bool bin : {false, true}) {
        SCOPED_TRACE(bin ? "-bin" : "flat");
        // Clearing the output first means the existence checks see only this run's files.
        std::filesystem::remove_all(out());
        const RunResult r =
            run(bin ? std::vector<std::string>{"-bin"} : std::vector<std::string>{});
        EXPECT_EQ(r.status, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.dir);
            if (c.dir == leftOut) continue;
            if (!c.message.empty()) {
                std::string where = native(sessionDir(c.dir) + "/");
                std::string message = "ERR: " + c.message + "\r\n";
                // "%s" stands for the session directory, native and canonical, with a trailing
                // separator. For example, "%sKey.inf" becomes that directory followed by
                // "Key.inf".
                message.replace(message.find("%s"), 2, where);
                EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
            }
            if (c.fileName == nullptr) continue;
            // With -bin the general results sit in a folder named after the session, so the
            // sanitized name is checked as a directory.
            const std::string general = bin ? out() + "/" + c.fileName + "/GEN_A_15_S.csv"
                                            : out() + "/" + c.fileName + ".csv";
            EXPECT_TRUE(exists(general)) << general;
        }
        // Only "out" and "sessions" in the test directory: a name such as "../escaped" created
        // nothing beside the output directory.
        EXPECT_EQ(listNames(dir_.path()), (std::vector<std::string>{"out", "sessions"}));
        // Seven of the nine cases become sessions (Up, Ctl, Dot, Unnamed and the three Dups). Key
        // is not added and Fifo is skipped, whether or not a FIFO could be made.
        EXPECT_NE(r.output.find("Processed 7 out of 7 sessions"), std::string::npos);
    }
}

}  // namespace
