// What users rely on in the demo generator: orv_cmd reads its sessions (plain, triggered,
// split into parts, level files only) without a complaint, and every 100 ms of audio it
// analyses is the 100 ms the logger measured: the hourly raw levels computed from the audio
// are the logger's own levels.
#include <gtest/gtest.h>

#include <map>

#include "orv_demo/demo_session.h"
#include "support/result_csv.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

// The records of a level data file (the logger's or an hourly raw file) by slot of the hour.
std::map<unsigned, orv::LevelRecord> levelRecords(const std::string& path) {
    std::map<unsigned, orv::LevelRecord> out;
    for (const orv::LevelRecord& r : readLevelFile(path).records) out[slotOf(r)] = r;
    return out;
}

// The audio's levels (the hourly raw levels orv_cmd computes from the blocks it analyses)
// against the logger's own levels, record by record.
TEST(DemoSession, EveryAnalysedPeriodIsThePeriodTheLoggerMeasured) {
    struct Case {
        const char* name;
        bool triggered;
        std::int64_t split;
    };
    for (const Case& c : {Case{"Plain", false, 0}, Case{"Trig", true, 0}, Case{"Split", true, 7}}) {
        TempDir dir;
        orv_demo::DemoOptions o;
        o.outDir = dir / "sessions";
        o.name = c.name;
        o.durationSeconds = 150;
        o.triggered = c.triggered;
        o.splitSeconds = c.split;
        const orv_demo::DemoSummary demo = orv_demo::generateDemoSession(o);
        const RunResult r = runTool({"-s", dir / "sessions", "-d", dir / "out", "-i", "1", "-leq",
                                     "1", "-oct", "1", "Z", "F", "-apf", "A", "F", "-csv"});
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("ERR"), std::string::npos) << r.output;
        // Every record is there, in sequence: no interval is marked.
        const auto general = resultRows(dir / ("out/" + std::string(c.name) + ".csv"));
        EXPECT_EQ(general.size(), 2U) << c.name;
        for (const auto& row : general) EXPECT_EQ(row.size(), 16U) << c.name << " " << row[1];

        // Untriggered: every period of the closed intervals; triggered: the recorded ones.
        EXPECT_GE(demo.plan.recordings.size(), c.triggered ? 2U : 1U) << c.name;
        // The hourly raw levels against the logger's, record by record, past the first
        // second of each recording (where the logger's meter had run on before).
        std::size_t compared = 0;
        for (const std::string& hour : demo.levelFiles) {
            if (!exists(dir / ("out/" + hour))) continue;
            const auto raw = levelRecords(dir / ("out/" + hour));
            const auto own = levelRecords(demo.plan.sessionDir + "/data.000/" + hour);
            unsigned previousSlot = 0, run = 0;
            for (const auto& [slot, rec] : raw) {
                run = slot == previousSlot + 1 ? run + 1 : 0;
                previousSlot = slot;
                ASSERT_TRUE(own.count(slot)) << hour << " " << slot;
                if (run < 10) continue;
                const orv::LevelRecord& mine = own.at(slot);
                EXPECT_NEAR(rec.splA, mine.splA, 0.2) << c.name << " " << hour << " " << slot;
                EXPECT_NEAR(rec.splC, mine.splC, 0.2) << c.name << " " << hour << " " << slot;
                EXPECT_NEAR(rec.leqA, mine.leqA, 0.2) << c.name << " " << hour << " " << slot;
                EXPECT_NEAR(rec.leqC, mine.leqC, 0.2) << c.name << " " << hour << " " << slot;
                EXPECT_EQ(rec.status, mine.status) << c.name << " " << hour << " " << slot;
                ++compared;
            }
        }
        EXPECT_GE(compared, c.triggered ? 150U : 1100U) << c.name;
    }
}

// --no-audio: level files only, here across a day change.
TEST(DemoSession, LevelFilesOnlyAcrossADayChange) {
    TempDir dir;
    orv_demo::DemoOptions o;
    o.outDir = dir / "sessions";
    o.start = orv_demo::CivilTime{2024, 12, 31, 23, 58, 0};
    o.durationSeconds = 240;
    o.audio = false;
    orv_demo::generateDemoSession(o);
    const RunResult r = runTool({"-s", dir / "sessions", "-d", dir / "out", "-i", "1"});
    ASSERT_EQ(r.status, 0) << r.output;
    const auto general = resultRows(dir / "out/Demo.csv");
    ASSERT_EQ(general.size(), 4U);
    EXPECT_EQ(general[1][0] + " " + general[1][1], "01/01/2025 00:00");
    for (const auto& row : general) {
        EXPECT_EQ(row.size(), 16U) << row[1];  // no break in the records
        EXPECT_GT(std::stod(row[2]), 35.0);
        EXPECT_LT(std::stod(row[2]), 80.0);
    }
}

}  // namespace
