/*
 * Exercises the result writers against their exact output text: the general results header, the
 * rule that no number prints as negative zero, raw level lines matching printf, Leq files
 * splitting into numbered parts, Leq writes from two threads, and file creation. The Writers
 * fixture gives each test its own temporary directory and a RunResults whose Console appends every
 * message to the `console` string. Tests can therefore check both the files written and the
 * messages printed, and `run.lost()` reports whether any result was lost.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <thread>

#include "platform/error_text.h"
#include "results/band_results.h"
#include "results/general_results.h"
#include "results/hourly_raw_files.h"
#include "results/leq_results.h"
#include "results/result_header.h"
#include "results/result_naming.h"
#include "results/text_buffer.h"
#include "support/test_support.h"

namespace {

using testing_support::readFile;
using testing_support::TempDir;

// Header values whose expected rendering is kGeneralHeader: weighting 1 appears as "A", 125 ms as
// "Fast", and a statistics interval of 0 as "60 min". The start and end dates print day first.
orv::ResultHeaderInfo sampleInfo() {
    orv::ResultHeaderInfo info;
    info.serialNumber = "4711";
    info.title = "Riverside";
    info.generalWeighting = 1;
    info.octaveFreqWeighting = 2;
    info.statsIntervalMin = 0;
    info.leqInterval = 0;
    info.timeWeightingMs = 125;
    info.octaveTimeWeighting = 3;
    info.sessionStart = {2020, 3, 0, 1, 9, 5, 7, 0};
    info.sessionEnd = {2020, 3, 0, 2, 10, 0, 0, 0};
    info.percentiles = {1, 5, 10, 25, 50, 75, 90, 99};
    return info;
}

// Twenty CRLF lines: a title line, 18 quoted name/value lines and a blank line. With the column
// line they make the 21 header lines that the Leq tests count before their first data row.
const char* const kGeneralHeader =
    "\"Quellmark -  Type 1 Environmental Noise Logger\"\r\n"
    "\"Logger Serial Number\",\"\",\"\",\"\",\"4711\"\r\n"
    "\"Measurement Title\",\"\",\"\",\"\",\"Riverside\"\r\n"
    "\"Measurement started at\",\"\",\"\",\"\",\"01/03/2020 - 09:05:07\"\r\n"
    "\"Measurement stopped at\",\"\",\"\",\"\",\"02/03/2020 - 10:00:00\"\r\n"
    "\"Frequency Weighting\",\"\",\"\",\"\",\"A\"\r\n"
    "\"Time Averaging\",\"\",\"\",\"\",\"Fast\"\r\n"
    "\"Statistical Interval\",\"\",\"\",\"\",\"60 min\"\r\n"
    "\"Auxiliary Power\",\"\",\"\",\"\",\"Not Applicable\"\r\n"
    "\"Tape Recorder\",\"\",\"\",\"\",\"Not Applicable\"\r\n"
    "\"Short Term Leq\",\"\",\"\",\"\",\"Not Applicable\"\r\n"
    "\"Short Term Leq Length\",\"\",\"\",\"\",\"Not Applicable\"\r\n"
    "\"Start Trigger\",\"\",\"\",\"\",\"Not Applicable\"\r\n"
    "\"Stop Trigger\",\"\",\"\",\"\",\"Not Applicable\"\r\n"
    "\"Master Timer\",\"\",\"\",\"\",\"Not Applicable\"\r\n"
    "\"Sub Timer\",\"\",\"\",\"\",\"Not Applicable\"\r\n"
    "\"Pre-measurement Reference\",\"\",\"\",\"\",\"Not Applicable\"\r\n"
    "\"Post-measurement Reference\",\"\",\"\",\"\",\"Not Applicable\"\r\n"
    "\"Engineering Units\",\"\",\"\",\"\",\"dB SPL\"\r\n"
    "\r\n";

// A temporary output directory and the run's record of lost results, with its console.
class Writers : public ::testing::Test {
protected:
    TempDir dir;
    std::string console;
    // Members are built in declaration order, so `console` exists before `out` takes its address,
    // and `out` exists before `run` is given it.
    platform::Console out{&console};
    orv::RunResults run{out};
};

TEST_F(Writers, GeneralHeaderBlockAndColumnLine) {
    orv::GeneralResultsWriter writer(run);
    ASSERT_TRUE(writer.open(dir / "S1.csv"));
    ASSERT_TRUE(writer.writeHeader(sampleInfo(), 2));
    writer.close();
    EXPECT_EQ(
        readFile(dir / "S1.csv"),
        std::string(kGeneralHeader) +
            "\"Date\",\"Time\",\"Leq\",\"Lmax\",\"L1\",\"L5\",\"L10\",\"L25\",\"L50\",\"L75\","
            "\"L90\",\"L99\",\"Lmin\",\"Temp\",\"Battery\",\"Overload\"\r\n");
    EXPECT_EQ(console, "");
    // Labels truncate rather than round: 33.3 gives L33, 66.7 gives L66, and 0.5 gives L0.
    EXPECT_EQ(orv::percentileLabels({33.3F, 66.7F, 0.5F}), "\"L33\",\"L66\",\"L0\",");
    // A writer that was never opened refuses to write its header instead of failing silently.
    EXPECT_FALSE(orv::GeneralResultsWriter(run).writeHeader(sampleInfo(), 2));  // not open
}

// Levels that round to zero from below are written as 0.0 by every writer; texts and other
// numbers are left as they are.
TEST(ResultNumbers, NoNegativeZero) {
    orv::TextBuffer b;
    // Only values that round to zero lose their sign: -0.04 at one decimal becomes 0.0, and -0.0
    // padded to width 5 becomes "  0.0". The text argument "-0.0" is passed through unchanged,
    // while -0.04 at two decimals and -0.05 (printed as -0.1) keep their minus sign.
    b.append("%s|%.1f|%5.1f|%.2f|%.1f", "-0.0", -0.04, -0.0, -0.04, -0.05);
    EXPECT_EQ(b.str(), "-0.0|0.0|  0.0|-0.04|-0.1");
    const float z = -0.04F;
    // Every level field holds -0.04, so any writer that skipped the correction would print "-0.0"
    // somewhere in its row.
    orv::BandIntervalResult band{z, z, z, z, z, 0, {z, z}, z};
    orv::GeneralIntervalRecord general;
    general.lmin = general.lmax = general.leq = general.temperature = general.battery = z;
    general.percentileValues = {z};
    orv::DataFileHeader header;
    header.temperature = z;
    std::vector<orv::RawLevelRecord> raw(1);
    raw[0].splA = raw[0].leqA = raw[0].splC = raw[0].leqC = raw[0].battery = z;
    for (const std::string& text : {orv::BandResultsWriter::formatBandRow({}, band),
                                    orv::BandResultsWriter::formatFilteredRow({}, band),
                                    orv::LeqResultsWriter::formatRow({{}, 0, 0, {z, z}}),
                                    orv::GeneralResultsWriter::formatRow(general),
                                    orv::HourlyRawFiles::fileText(header, raw)}) {
        // The search is for "-0" anywhere, so a single uncorrected column in any of the five texts
        // fails the test.
        EXPECT_EQ(text.find("-0"), std::string::npos) << text;
    }
}

// Raw level lines are formatted without printf: the same text as TextBuffer's "%.1f" for
// levels around every decimal tie and random values over the whole range of levels,
// negative ones, huge ones and those that are not numbers.
TEST(ResultNumbers, RawLevelLinesAsPrintfWritesThem) {
    // Edge values: both zeros, halfway cases, numbers far too large for the usual width, the float
    // maximum, both infinities and NaN.
    std::vector<float> values = {0.0F,
                                 -0.0F,
                                 0.05F,
                                 -0.05F,
                                 0.25F,
                                 0.35F,
                                 -0.25F,
                                 999.95F,
                                 1e9F,
                                 -3e12F,
                                 3.4e38F,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    // Each step t gives v = t/10 + 0.05, covering -199.95 to 200.05; for example, t = 3 gives
    // 0.35F. Adding the floats one step above and below v checks that rounding goes the same way
    // as printf on both sides of every tie.
    for (int tie = -2000; tie <= 2000; ++tie) {
        const float v = static_cast<float>(tie) / 10.0F + 0.05F;
        values.insert(values.end(), {v, std::nextafter(v, 1e9F), std::nextafter(v, -1e9F)});
    }
    // A fixed-seed linear congruential generator gives the same values on every run. Its top 24
    // bits, divided by 2^24, fall in [0, 1) and are then scaled to [-200, 200).
    std::uint32_t seed = 1;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525U + 1013904223U;
        values.push_back(static_cast<float>(seed >> 8) / 16777216.0F * 400.0F - 200.0F);
    }
    orv::RawLevelRecord r;
    // Only the minute, second and tenth of the time are printed, so 12:59:07.900 must start the
    // line as "59:7.9".
    r.time = {2021, 1, 0, 2, 12, 59, 7, 900};
    r.condition = 3;
    // Each column reads the list at a different offset, and leqA uses the negated value, so every
    // value appears in several columns next to different neighbours and with both signs.
    for (std::size_t i = 0; i < values.size(); ++i) {
        r.splA = values[i];
        r.splC = values[(i + 1) % values.size()];
        r.leqA = -values[i];
        r.leqC = values[(i + 7) % values.size()];
        r.battery = values[(i + 3) % values.size()];
        orv::TextBuffer printed;
        printed.append("%u:%u.%u,%.1f,%.1f,%.1f,%.1f,%u,%.1f\r\n", r.time.minute, r.time.second,
                       r.time.milliseconds / 100U, static_cast<double>(r.splA),
                       static_cast<double>(r.splC), static_cast<double>(r.leqA),
                       static_cast<double>(r.leqC), r.condition, static_cast<double>(r.battery));
        std::string line;
        orv::HourlyRawFiles::appendRecordLine(line, r);
        ASSERT_EQ(line, printed.str()) << "value " << i;
    }
}

TEST_F(Writers, LeqRollsOverIntoNumberedPartsWithTheSameHeader) {
    // Nine rows at four per part give parts of 4, 4 and 1 rows, which is 25, 25 and 22 lines once
    // each part repeats the 21 header lines.
    orv::LeqResultsWriter writer(run, 25);  // parts of 25 lines: 21 header lines + 4 rows
    ASSERT_TRUE(writer.open(orv::LeqFileKind::AllPass, dir / "S1_LEQ.csv"));
    ASSERT_TRUE(writer.formatHeader(orv::LeqFileKind::AllPass, sampleInfo(), 1));
    ASSERT_TRUE(writer.writeColumnHeader(orv::LeqFileKind::AllPass));
    orv::LeqRow row;
    row.time = {2021, 1, 0, 2, 12, 0, 0, 0};
    row.levels = {50.0F};
    // The seconds count the rows from 0, so part 1 must begin at row 4 (12:00:04.0) and part 2 at
    // row 8.
    for (unsigned i = 0; i < 9; ++i) {
        row.time.second = static_cast<std::uint16_t>(i);
        ASSERT_TRUE(writer.writeRow(row));
    }
    writer.close(orv::LeqFileKind::AllPass);
    EXPECT_EQ(testing_support::listNames(dir.path()),
              (std::vector<std::string>{"S1_LEQ.csv", "S1_LEQ_1.csv", "S1_LEQ_2.csv"}));
    const std::string first = readFile(dir / "S1_LEQ.csv");
    const std::string second = readFile(dir / "S1_LEQ_1.csv");
    const std::string third = readFile(dir / "S1_LEQ_2.csv");
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 25);
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 25);
    EXPECT_EQ(std::count(third.begin(), third.end(), '\n'), 22);
    // Everything before the first data row's date is the header, and each later part must start
    // with exactly that text.
    const std::string header = first.substr(0, first.find("\"02/01/2021\""));
    EXPECT_EQ(second.substr(0, header.size()), header);
    EXPECT_NE(second.find("'12:00:04.0"), std::string::npos);
    EXPECT_NE(third.find("'12:00:08.0"), std::string::npos);
    EXPECT_EQ(console, "");
    // The part number is inserted before the extension.
    EXPECT_EQ(orv::ResultNaming::leqPart("/o/S1_LEQ3OCT.csv", 12), "/o/S1_LEQ3OCT_12.csv");
}

TEST_F(Writers, LeqConcurrentWritersNeverInterleaveLinesOrLoseRows) {
    // 121 lines are 21 header lines plus 100 rows. With 450 rows per kind, that gives four full
    // parts and a fifth of 50 rows (71 lines).
    orv::LeqResultsWriter writer(run, 121);  // 100 rows per part
    orv::ResultHeaderInfo info = sampleInfo();
    for (auto kind : {orv::LeqFileKind::AllPass, orv::LeqFileKind::Octave}) {
        ASSERT_TRUE(
            writer.open(kind, dir / (kind == orv::LeqFileKind::AllPass ? "a.csv" : "o.csv")));
        ASSERT_TRUE(writer.formatHeader(kind, info, 12));
        ASSERT_TRUE(writer.writeColumnHeader(kind));
    }
    // Both threads write through the same writer in batches of five rows: the octave thread with
    // 12 levels per row, the main thread with one.
    auto produce = [&](std::size_t levels, int count) {
        for (int i = 0; i < count; i += 5) {
            std::vector<orv::LeqRow> batch(5);
            for (auto& row : batch) {
                row.time = {2021, 1, 0, 2, 12, 0, 0, 0};
                row.levels.assign(levels, 42.0F);
            }
            ASSERT_TRUE(writer.writeRows(batch));
        }
    };
    std::thread octave(produce, 12, 450);
    produce(1, 450);
    octave.join();
    writer.close(orv::LeqFileKind::AllPass);
    writer.close(orv::LeqFileKind::Octave);
    for (const char* base : {"a", "o"}) {
        std::size_t rowsSeen = 0;
        for (int part = 0; part < 5; ++part) {
            const std::string name =
                part == 0 ? dir / (std::string(base) + ".csv")
                          : dir / (std::string(base) + "_" + std::to_string(part) + ".csv");
            const std::string text = readFile(name);
            std::istringstream in(text);
            std::string line;
            int n = 0;
            while (std::getline(in, line)) {
                if (++n > 21) {
                    ++rowsSeen;
                    // Every data line must begin with a complete date, time and first level, so no
                    // line can have been broken up by the other thread's writes.
                    EXPECT_EQ(line.rfind("\"02/01/2021\",\"'12:00:00.0\",\"42.0\",", 0), 0U)
                        << line;
                    // The date, time, the levels and one more field are each quoted. That gives 4
                    // fields (8 quotes) for all-pass rows and 15 fields (30 quotes) for octave
                    // rows, which also shows that no row went into the other kind's file.
                    EXPECT_EQ(std::count(line.begin(), line.end(), '"'), base[0] == 'a' ? 8 : 30);
                }
            }
            EXPECT_EQ(n, part < 4 ? 121 : 71) << name;
        }
        // Each of the 450 rows per kind must appear once, spread across the five parts.
        EXPECT_EQ(rowsSeen, 450U);
    }
}

TEST_F(Writers, FilesReplacedNotAppendedAndFailuresReported) {
    // A longer existing file: the new result must replace it entirely, with no leftover bytes
    // after "new".
    testing_support::writeFile(dir / "S1.csv", "an older and much longer result file\r\n");
    {
        // The inner scope destroys the file before it is read back.
        orv::ResultFile f;
        ASSERT_TRUE(f.create(dir / "S1.csv", run));
        EXPECT_TRUE(f.write("new"));
    }
    EXPECT_EQ(readFile(dir / "S1.csv"), "new");
    // A create and write that both succeed do not mark any result as lost.
    EXPECT_FALSE(run.lost());

    orv::ResultFile f;
    // The messages carry the system's error codes, whatever they are on this platform.
    using testing_support::resultFileError;
    const std::string missing = dir / "missing/S1.csv";
    // The parent directory does not exist, so create fails, prints one message with the system's
    // error code and marks the run's results as lost.
    EXPECT_FALSE(f.create(missing, run));
    EXPECT_FALSE(f.write("row"));  // nothing more to report
    EXPECT_EQ(console, "Unable to open " + missing + " : " +
                           std::to_string(resultFileError(missing)) + "\r\n");
    EXPECT_TRUE(run.lost());
    console.clear();
    // A path longer than result paths may be is refused before the system sees it, with the
    // system's code for a name too long.
    const std::string longName = dir / std::string(260, 'x') + ".csv";
    EXPECT_FALSE(f.create(longName, run));
    EXPECT_EQ(console, "Unable to open " + longName + " : " +
                           std::to_string(platform::nameTooLongError()) + "\r\n");
}

}  // namespace
