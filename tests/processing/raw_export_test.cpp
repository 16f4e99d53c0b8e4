// End-to-end: hourly raw level files computed from the audio (-csv).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

#include "level_library/fweight.h"
#include "platform/directory.h"
#include "platform/error_text.h"
#include "platform/thread_pool.h"
#include "processing/audio_dispatcher.h"
#include "processing/raw_export.h"
#include "support/result_csv.h"
#include "support/session_builder.h"
#include "support/test_support.h"
#include "support/wave_builder.h"

namespace {

using namespace testing_support;

// A 1 kHz tone of raw amplitude 1000 in a session calibrated at 94 dB.
double toneLevel(unsigned weighting) {
    return 20.0 * std::log10(1000.0 / std::sqrt(2.0)) + 94.0 +
           SlmLibrary::FWeight::designResponseDb(weighting, 1000.0, 48000.0);
}

class RawExport : public ToolTest {
protected:
    // 08:58:00 .. 09:02:00 of 17/09/2020: two level files, one wave file of 4 minutes.
    SessionLayout session(const std::string& name) {
        SessionLayout layout = namedSession(name);
        layout.levelFiles[0].header.hour = 8;
        layout.levelFiles[0].rows = makeRows(1199, 34801, [](std::size_t slot, LevelRow& r) {
            r.condition = slot == 34900 ? 2 : (slot == 35000 ? 3 : 0);
            r.battery = slot == 35100 ? 11.9F : 12.6F;
        });
        LevelFileLayout nine = layout.levelFiles[0];
        nine.header.hour = 9;
        nine.header.temperature = 23.0F;
        nine.rows = makeRows(1201, 0);
        layout.levelFiles.push_back(nine);
        return layout;
    }
    // The session with its waves: (name, seconds of the tone); by default 10 minutes.
    void add(const SessionLayout& layout, const std::string& dir,
             const std::vector<std::pair<std::string, std::size_t>>& waves = {
                 {"20200917_085800.wav", 240}}) {
        const std::string path = writeSession(dir_ / ("sessions/" + dir), layout);
        for (const auto& [name, seconds] : waves) {
            writeWaveFile(path + "/data.000/" + name, toneSamples(1000.0, 1000.0, seconds * 48000));
        }
    }
    RunResult runCsv(std::vector<std::string> options) {
        options.push_back("-csv");
        return run(options);
    }
};

TEST_F(RawExport, EveryRecordOfEveryHourWithItsRealTime) {
    add(session("Raw"), "Raw");
    writeFile(dir_ / "out/20200917_09.csv", std::string(2'000'000, 'x'));  // an old, longer file
    // Blocks end at 09:00:00.0; the interval after it does not end, so it gives no band
    // statistics but all its raw levels and its complete short-Leq intervals.
    const RunResult r = runCsv({"-i", "15", "-oct", "1", "A", "F", "-leq", "10"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(resultRows(dir_ / "out/Raw_1kHz.csv").size(), 1U);
    const auto leq = resultRows(dir_ / "out/Raw_LEQ.csv");
    const auto octave = resultRows(dir_ / "out/Raw_LEQ1OCT.csv");
    ASSERT_EQ(octave.size(), 24U);
    ASSERT_EQ(leq.size(), 24U);
    EXPECT_EQ(octave.back()[1], "'09:02:00.0");
    EXPECT_EQ(leq.back()[1], octave.back()[1]);
    const LevelFileContent eight = readLevelFile(dir_ / "out/20200917_08.csv");
    const LevelFileContent nine = readLevelFile(dir_ / "out/20200917_09.csv");
    // Each hour has its level file's header (the 08 file's text is checked below).
    EXPECT_EQ(nine.header.hour * 100 + nine.header.temperature, 923.0F);
    // 58:0.1 .. 59:59.9, then 0:0.0 .. 2:0.0: none missing, none doubled.
    ASSERT_EQ(eight.records.size(), 1199U);
    ASSERT_EQ(nine.records.size(), 1201U);
    for (std::size_t i = 0; i < 1199; ++i) ASSERT_EQ(slotOf(eight.records[i]), 34801 + i);
    for (std::size_t i = 0; i < 1201; ++i) ASSERT_EQ(slotOf(nine.records[i]), i);

    const double a = toneLevel(SlmLibrary::FWeight::A);
    const double c = toneLevel(SlmLibrary::FWeight::C);
    for (const LevelFileContent* h : {&eight, &nine}) {
        for (const orv::LevelRecord& rec : h->records) {
            EXPECT_NEAR(rec.splA, a, 0.1);
            EXPECT_NEAR(rec.leqA, a, 0.1);
            EXPECT_NEAR(rec.splC, c, 0.1);
            EXPECT_NEAR(rec.leqC, c, 0.1);
        }
    }
    // Each record's own condition, 3 for an overload, 1 for the other gain range (2 in the
    // level file), else 0, and its own battery reading.
    EXPECT_EQ(eight.records[199].status, 1U);
    EXPECT_EQ(eight.records[198].status, 0U);
    EXPECT_EQ(eight.records[299].battery, 11.9F);
    EXPECT_EQ(eight.records[298].battery, 12.6F);
    const std::string text = readFile(dir_ / "out/20200917_08.csv");
    const std::string head =
        "Session Name,,Raw\r\nLogger Serial Number,,S/N 4711\r\nDate,,17/09/2020\r\n"
        "Hour,,08\r\nTemperature,, 21.5\r\n"
        "Time,SPL-A,SPL-C,LEQ-A,LEQ-C,Signal Condition,Battery\r\n58:0.1,";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::size_t gainRange = text.find("\r\n58:10.0,");
    ASSERT_NE(gainRange, std::string::npos);
    EXPECT_EQ(text.substr(text.find("\r\n", gainRange + 2) - 7, 7), ",1,12.6");
    EXPECT_EQ(text.find(",2,"), std::string::npos);
}

TEST_F(RawExport, SessionsOverTheSameHourKeepTheirOwnFiles) {
    add(session("First"), "First");
    add(session("Second"), "Second");
    RunResult r = runCsv({"-i", "1"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(listNames(dir_ / "out"),
              (std::vector<std::string>{".orv_runs", "20200917_08.csv", "20200917_08_1.csv",
                                        "20200917_09.csv", "20200917_09_1.csv", "First.csv",
                                        "Second.csv"}));
    // The run record says which session wrote which hour.
    const std::string record = readFile(dir_ / "out/.orv_runs/run_0001.json");
    EXPECT_NE(record.find("\"files\":[\"First.csv\",\"20200917_08.csv\",\"20200917_09.csv\"]"),
              std::string::npos)
        << record;
    EXPECT_NE(record.find("\"files\":[\"Second.csv\",\"20200917_08_1.csv\",\"20200917_09_1.csv\"]"),
              std::string::npos);
    EXPECT_NE(r.output.find("MSG: " + (dir_ / "out/20200917_08.csv") +
                            " was written earlier in this run - this hour goes to " +
                            (dir_ / "out/20200917_08_1.csv") + "\r\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(readLevelFile(dir_ / "out/20200917_08_1.csv").header.sessionTitle, "Second");
    r = runCsv({"-i", "1", "-bin"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(exists(dir_ / "out/First/20200917_09.csv"));
    EXPECT_TRUE(exists(dir_ / "out/Second/20200917_09.csv"));
    // A run never replaces an earlier run's record.
    EXPECT_EQ(readFile(dir_ / "out/.orv_runs/run_0001.json"), record);
    EXPECT_NE(readFile(dir_ / "out/.orv_runs/run_0002.json").find("\"First/GEN_A_1_F.csv\""),
              std::string::npos);
}

TEST_F(RawExport, TriggeredRecordingsGiveTheirOwnRecordsOnly) {
    SessionLayout layout = session("Trig");
    layout.info.trigSetting = "ON";
    layout.info.trigPreRecLength = "0";
    add(layout, "Trig", {{"20200917_085830.wav", 10}, {"20200917_085930.wav", 5}});
    ASSERT_EQ(runCsv({"-i", "1"}).status, 0);
    // 08:58:30.1 .. 08:58:40.0 and 08:59:30.1 .. 08:59:35.0.
    const LevelFileContent eight = readLevelFile(dir_ / "out/20200917_08.csv");
    ASSERT_EQ(eight.records.size(), 150U);
    EXPECT_EQ(slotOf(eight.records[0]), 35101U);
    EXPECT_EQ(slotOf(eight.records[99]), 35200U);
    EXPECT_EQ(slotOf(eight.records[100]), 35701U);
    EXPECT_EQ(slotOf(eight.records[149]), 35750U);
    EXPECT_FALSE(exists(dir_ / "out/20200917_09.csv"));
    for (std::size_t i = 0; i < 150; ++i) {
        EXPECT_NEAR(eight.records[i].splA, toneLevel(SlmLibrary::FWeight::A), 0.1) << i;
    }
}

}  // namespace

// The stage's pieces metered on two workers, the last queued first: what it writes and prints
// is what the export gives on its own, also where a file goes missing in mid-block (the
// records before the failed piece are kept, the block's rest is lost, and the next block,
// though it goes on from the audio before, starts afresh).
TEST(RawExportStage, PiecesOnWorkersGiveWhatTheExportGivesAlone) {
    constexpr std::size_t kPeriod = 4800;
    TempDir dir;
    writeWaveFile(dir / "a.wav", markedSamples(5, 60 * 48000));
    auto source = std::make_shared<orv::WaveSource>();
    source->name = "a.wav";
    source->path = dir / "a.wav";
    auto gone = std::make_shared<orv::WaveSource>(*source);
    gone->name = "gone.wav";
    gone->path = dir / "gone.wav";
    platform::FileTime start = 0;
    platform::systemTimeToFileTime({2020, 9, 0, 17, 8, 0, 0, 0}, start);
    auto block = [&](std::uint64_t sequence, std::size_t first, std::size_t last) {
        orv::AudioBlock b;
        b.sequence = sequence;
        b.headers.resize(1);
        b.headers[0].day = 17;
        b.headers[0].month = 9;
        b.headers[0].year = 2020;
        b.headers[0].hour = 8;
        b.marks.assign(last - first, 0);
        orv::AudioRun run;
        run.preRoll.append(source, 44 + (first - 30) * kPeriod * 2, 30 * kPeriod);
        run.preRollMarks.assign(30, 0);
        b.runs.push_back(run);
        for (std::size_t k = first; k < last; ++k) {
            orv::BlockPeriod p;
            p.end = start + (k + 1) * platform::kTicksPerSecond / 10;
            platform::fileTimeToSystemTime(p.end, p.time);
            b.periods.push_back(p);
        }
        return b;
    };
    // 4 .. 49 s, with 39 .. 44 s in a file that has gone; then 49 .. 59 s.
    orv::AudioBlock first = block(0, 40, 490);
    first.audio.append(source, 44 + 40 * kPeriod * 2, 350 * kPeriod);
    first.audio.append(gone, 44 + 390 * kPeriod * 2, 50 * kPeriod);
    first.audio.append(source, 44 + 440 * kPeriod * 2, 50 * kPeriod);
    orv::AudioBlock second = block(1, 490, 590);
    second.audio.append(source, 44 + 490 * kPeriod * 2, 100 * kPeriod);
    second.runs[0].continuesAudio = true;

    std::string printed[2], files[2];
    for (int staged = 0; staged < 2; ++staged) {
        platform::Console console(&printed[staged]);
        orv::RunResults run(console);
        const std::string out = dir / (staged ? "staged/" : "alone/");
        platform::makeDirectory(out);
        orv::HourlyRawFiles hourly(out, run);
        orv::RawLevelExport exporter(1.0F, 1.0F, hourly, run);
        if (staged) {
            platform::ThreadPool pool(2);
            orv::RawLevelStage stage(exporter);
            orv::AudioDispatcher::Options options;
            options.observer = &stage;
            options.pieces = [&stage](const orv::AudioBlock& b) { return stage.pieceCount(b); };
            options.reverseOrder = true;
            orv::AudioDispatcher dispatcher(
                pool,
                [&stage](const orv::AudioBlock& b, std::size_t piece) {
                    stage.meterPiece(b, piece);
                },
                options);
            dispatcher.dispatch(std::make_unique<orv::AudioBlock>(first));
            dispatcher.dispatch(std::make_unique<orv::AudioBlock>(second));
            dispatcher.waitForAll();
            stage.finish();
        } else {
            exporter.add(first);
            exporter.add(second);
        }
        exporter.finish();
        EXPECT_TRUE(run.lost());
        files[staged] = readFile(out + "20200917_08.csv");
    }
    EXPECT_EQ(printed[0], "ERR: Unable to read gone.wav : " + platform::errorText(ENOENT) + "\r\n");
    EXPECT_EQ(printed[1], printed[0]);
    EXPECT_EQ(files[1], files[0]);
    // Header lines, then the records of 4 .. 24 s (the piece before the failed one) and of
    // 49 .. 59 s.
    EXPECT_EQ(std::count(files[0].begin(), files[0].end(), '\n'), 6 + 200 + 100);
    EXPECT_NE(files[0].find("\r\n0:24.0,"), std::string::npos);
    EXPECT_EQ(files[0].find("\r\n0:24.1,"), std::string::npos);
    EXPECT_NE(files[0].find("\r\n0:49.1,"), std::string::npos);
}
