// End-to-end: the whole tool on generated sessions, checking the result files.
#include <gtest/gtest.h>

#include "platform/directory.h"
#include "support/result_csv.h"
#include "support/session_builder.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

std::vector<std::vector<std::string>> rows(const std::string& path) { return resultRows(path); }

// Rows for the 100 ms slots [first, last] of an hour, every level set to `level(slot)`.
std::vector<LevelRow> levelRows(std::size_t first, std::size_t last,
                                const std::function<float(std::size_t)>& level) {
    return makeRows(last - first + 1, first, [&](std::size_t slot, LevelRow& r) {
        r.splA = r.splC = r.leqA = r.leqC = level(slot);
    });
}

class SessionRun : public ToolTest {
protected:
    std::string addSession(const SessionLayout& layout, const std::string& dirName) {
        return writeSession(sessions() + "/" + dirName, layout);
    }
    std::string result(const std::string& name) const { return out() + "/" + name; }
};

// Three minutes at a constant level: every statistic is that level. The first minute holds an
// overload and the interval's lowest battery reading (a reading of 0.0 is no reading); the
// second misses two records; the third is clean again.
TEST_F(SessionRun, ConstantLevelsGapsBatteryAndOverloadPerInterval) {
    SessionLayout layout = namedSession("Quiet");
    auto all = makeRows(1800, 1, [](std::size_t slot, LevelRow& r) {
        r.splA = r.splC = r.leqA = r.leqC = 55.3F;
        r.battery = slot == 300 ? 11.9F : (slot == 400 ? 0.0F : 12.4F);
        if (slot == 350) r.condition = 3;
    });
    all.erase(all.begin() + 700);
    all.erase(all.begin() + 800);
    layout.levelFiles[0].rows = all;
    addSession(layout, "Quiet");
    const RunResult r = run({"-i", "1"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Found 1 Session(s)\r\n"), std::string::npos);
    EXPECT_NE(r.output.find("100.0 % Complete\r\n\r\n\r\nProcessed 1 out of 1 sessions\r\n"),
              std::string::npos)
        << r.output;

    const auto data = rows(result("Quiet.csv"));
    ASSERT_EQ(data.size(), 3U);  // 08:01, 08:02, 08:03; nothing for the partial last interval
    const std::vector<std::vector<std::string>> ends = {
        {"11.9", "1"}, {"12.4", "1", "Errors Found in Interval"}, {"12.4", "0"}};
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Date, time, Leq, Lmax, L1 .. L99, Lmin, the file header's temperature, then the ends.
        std::vector<std::string> expected{"17/09/2020", "08:0" + std::to_string(i + 1)};
        expected.resize(13, "55.3");
        expected.push_back("21.5");
        expected.insert(expected.end(), ends[i].begin(), ends[i].end());
        EXPECT_EQ(data[i], expected) << i;
    }
}

TEST_F(SessionRun, MissingHourFileIsABreakInTheSequence) {
    SessionLayout layout = namedSession("Hours");
    layout.levelFiles[0].header.hour = 8;
    layout.levelFiles[0].rows = levelRows(35401, 35999, [](std::size_t) { return 50.0F; });
    LevelFileLayout later;
    later.header = layout.levelFiles[0].header;
    later.header.hour = 10;  // hour 9 was not recorded
    later.rows = levelRows(0, 600, [](std::size_t) { return 50.0F; });
    layout.levelFiles.push_back(later);
    addSession(layout, "Hours");
    ASSERT_EQ(run({"-i", "1"}).status, 0);
    const auto data = rows(result("Hours.csv"));
    ASSERT_EQ(data.size(), 2U);
    EXPECT_EQ(data[0][1] + " " + data[0].back(), "10:00 Errors Found in Interval");
    EXPECT_EQ(data[1][1] + " " + data[1].back(), "10:01 0");
}

// -w C: the statistics and the short Leq come from the C columns (Lmax from SPL-C, Leq from
// LEQ-C), the A columns lying 20 dB lower.
TEST_F(SessionRun, ShortLeqRowsReachTheirSessionsFileFromTheChosenColumns) {
    SessionLayout layout = namedSession("Leq");
    // 0:0.1 .. 2:25.0: two whole minutes and 25 s; 10 s intervals with a level per interval.
    layout.levelFiles[0].rows = makeRows(1450, 1, [](std::size_t slot, LevelRow& r) {
        r.leqC = 40.0F + static_cast<float>((slot - 1) / 100);
        r.splC = r.leqC - 1.0F;
        r.splA = r.leqA = r.leqC - 20.0F;
    });
    layout.levelFiles[0].rows[150].condition = 3;  // overload in the second 10 s interval
    addSession(layout, "Leq");
    ASSERT_EQ(run({"-i", "1", "-leq", "10", "-w", "C"}).status, 0);
    const auto leq = rows(result("Leq_LEQ.csv"));
    // 12 intervals closed by the two statistics boundaries, then the two complete ones
    // (2:10, 2:20) at the end of the session; the unfinished 2:20-2:25 is dropped.
    ASSERT_EQ(leq.size(), 14U);
    EXPECT_EQ(leq[0], (std::vector<std::string>{"17/09/2020", "'08:00:10.0", "40.0", "0"}));
    EXPECT_EQ(leq[1][3] + leq[2][3], "10");
    EXPECT_EQ(leq[13], (std::vector<std::string>{"17/09/2020", "'08:02:20.0", "53.0", "0"}));
    const auto lines = headerLines(result("Leq_LEQ.csv"));
    EXPECT_EQ(lines[5], "\"Frequency Weighting\",\"\",\"\",\"\",\"C\"\r");
    EXPECT_EQ(lines[6], "\"Time Averaging\",\"\",\"\",\"\",\"125 ms\"\r");
    EXPECT_EQ(lines[11], "\"Short Term Leq Length\",\"\",\"\",\"\",\"10 sec\"\r");
    EXPECT_EQ(lines[20], "\"Date\",\"Time\",\"AP Leq\",\"Overload\"\r");
    EXPECT_EQ(rows(result("Leq.csv"))[0][3], "44.0");  // Lmax of the first minute
    EXPECT_EQ(headerLines(result("Leq.csv"))[5], lines[5]);
}

TEST_F(SessionRun, TwoSessionsInOneRunGiveTheFilesOfTwoSeparateRuns) {
    SessionLayout a = namedSession("Alpha");
    auto rowsA =
        levelRows(1, 1250, [](std::size_t slot) { return 50.0F + static_cast<float>(slot % 7); });
    rowsA.erase(rowsA.begin() + 1240);  // a gap near the end of the first session
    rowsA[1245].battery = 11.0F;
    a.levelFiles[0].rows = rowsA;
    SessionLayout b = namedSession("Beta");
    b.levelFiles[0].rows = levelRows(
        3001, 4800, [](std::size_t slot) { return 45.0F + static_cast<float>(slot % 3); });
    addSession(a, "Alpha");
    addSession(b, "Beta");
    ASSERT_EQ(run({"-i", "1", "-leq", "4"}).status, 0);
    const std::string together = readFile(result("Beta.csv"));
    const std::string togetherLeq = readFile(result("Beta_LEQ.csv"));

    TempDir alone;
    writeSession(alone / "sessions/Beta", b);
    ASSERT_EQ(
        runTool({"-s", alone / "sessions", "-d", alone / "out", "-i", "1", "-leq", "4"}).status, 0);
    EXPECT_EQ(readFile(alone / "out/Beta.csv"), together);
    EXPECT_EQ(readFile(alone / "out/Beta_LEQ.csv"), togetherLeq);
    EXPECT_EQ(rows(result("Beta.csv"))[0].size(), 16U);  // no gap mark carried over
}

// Three hourly files: progress by share of the files, or (-bin) by file name; the header
// block carries the values of the information file and of the level files' header.
TEST_F(SessionRun, ProgressLinesInBothLayoutsAndTheHeaderBlock) {
    SessionLayout layout = namedSession("Prog");
    layout.info.sessionStart = "01/03/2020 09:05:07";
    layout.info.sessionEnd = "01/03/2020 11:00:00";
    layout.info.timeWeighting = "1";  // Slow
    layout.levelFiles.clear();
    for (unsigned h = 8; h <= 10; ++h) {
        LevelFileLayout f;
        f.header.hour = h;
        f.header.serialNumber = "SN123456789";
        f.header.sessionTitle = std::string(90, 'T');
        f.rows = makeRows(5);
        layout.levelFiles.push_back(f);
    }
    addSession(layout, "Prog");
    RunResult r = run({});
    EXPECT_NE(r.output.find("33.3 % Complete\r\n66.7 % Complete\r\n100.0 % Complete\r\n\r\n"),
              std::string::npos)
        << r.output;
    r = run({"-i", "60", "-bin"});
    EXPECT_NE(r.output.find(native("data.000/20200917_08.csv Complete\r\ndata.000/20200917_09.csv "
                                   "Complete\r\ndata.000/20200917_10.csv Complete\r\n\r\n")),
              std::string::npos)
        << r.output;
    // Sub-directory layout: the time weighting and the 60-minute interval spell the name.
    const auto lines = headerLines(result("Prog/GEN_A_60_S.csv"));
    ASSERT_EQ(lines.size(), 21U);
    EXPECT_EQ(lines[1], "\"Logger Serial Number\",\"\",\"\",\"\",\"SN12345\"\r");
    EXPECT_EQ(lines[2], "\"Measurement Title\",\"\",\"\",\"\",\"" + std::string(81, 'T') + "\"\r");
    EXPECT_EQ(lines[3], "\"Measurement started at\",\"\",\"\",\"\",\"01/03/2020 - 09:05:07\"\r");
    EXPECT_EQ(lines[4], "\"Measurement stopped at\",\"\",\"\",\"\",\"01/03/2020 - 11:00:00\"\r");
    EXPECT_EQ(lines[6], "\"Time Averaging\",\"\",\"\",\"\",\"Slow\"\r");
    EXPECT_EQ(lines[7], "\"Statistical Interval\",\"\",\"\",\"\",\"60 min\"\r");
}

// A session whose general file cannot be created, or none of whose level files can be used, is
// skipped, counted apart from the processed ones, and its results count as lost; a session
// without records leaves a general file of the header only.
TEST_F(SessionRun, SessionsWithoutResultsCostOnlyThemselves) {
    addSession(namedSession("First"), "First");
    addSession(namedSession("Second"), "Second");
    SessionLayout empty = namedSession("Empty");
    empty.levelFiles[0].rows.clear();
    addSession(empty, "Empty");
    SessionLayout unusable = namedSession("Unusable");
    unusable.levelFiles[0].name = "20200917_08.csv";
    writeFile(addSession(unusable, "Unusable") + "/data.000/20200917_08.csv", "");
    makeDirs(out() + "/First.csv");  // a directory where the file should go
    const RunResult r = run({});
    EXPECT_EQ(r.status, 2);
    const std::string first = native(out() + "/First.csv");
    EXPECT_NE(r.output.find("Unable to open " + first + " : " +
                            std::to_string(resultFileError(first)) + "\r\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("\r\nProcessed 2 out of 4 sessions\r\nERR: Skipped 2 out of 4 "
                            "sessions - no results written\r\n"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(exists(result("Second.csv")));
    EXPECT_EQ(rows(result("Empty.csv")).size(), 0U);
    EXPECT_EQ(headerLines(result("Empty.csv")).size(), 21U);
}

TEST_F(SessionRun, RelativePathsKeepWorkingForEverySession) {
    addSession(namedSession("One"), "One");
    writeSession(dir_ / "other/Two", namedSession("Two"));
    CurrentDirGuard restore;
    ASSERT_TRUE(platform::setCurrentDirectory(dir_.path()));
    const RunResult r = runTool({"-s", "sessions", native("other/Two"), "-d", "out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("Finding Sessions...\r\nMSG: Added - \"One\".\r\nMSG: Added - \"" +
                            native("other/Two") + "\".\r\nFound 2 Session(s)\r\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Processed 2 out of 2 sessions"), std::string::npos);
    EXPECT_TRUE(exists(result("One.csv")));
    EXPECT_TRUE(exists(result("Two.csv")));
    EXPECT_EQ(rows(result("Two.csv")).size(), 1U);
    std::string cwd, canonical;
    ASSERT_TRUE(platform::getCurrentDirectory(cwd));
    ASSERT_TRUE(platform::canonicalDirectory(dir_.path(), canonical));
    EXPECT_EQ(cwd, canonical);
}

}  // namespace
