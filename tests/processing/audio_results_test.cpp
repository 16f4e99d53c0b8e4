// End-to-end: the audio analysis of generated sessions, checked in the band, filtered
// channel and octave Leq files.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "level_library/fweight.h"
#include "platform/error_text.h"
#include "support/result_csv.h"
#include "support/session_builder.h"
#include "support/test_support.h"
#include "support/wave_builder.h"

namespace {

using namespace testing_support;

// Mid-band frequencies of the 125 Hz and 2 kHz octaves, and a tone's level in a session
// calibrated at 94 dB: 20 log10(amplitude / sqrt 2) + 94.
const double k125 = 1000.0 * std::pow(10.0, -0.9);
const double k2k = 1000.0 * std::pow(10.0, 0.3);
double toneLevel(double amplitude) { return 20.0 * std::log10(amplitude / std::sqrt(2.0)) + 94.0; }

double num(const std::string& field) { return std::stod(field); }

std::vector<std::int16_t> mix(std::vector<std::vector<std::int16_t>> parts) {
    std::vector<std::int16_t> out(parts[0].size());
    for (const auto& p : parts) {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<std::int16_t>(out[i] + p[i]);
    }
    return out;
}

class AudioRun : public ToolTest {
protected:
    // An untriggered session from 08:00:00 of 17/09/2020: records of the 100 ms slots
    // [firstSlot, firstSlot + audio periods) and one wave file with their audio (firstSlot
    // one more than a whole second).
    void addSession(const std::string& name, const std::vector<std::int16_t>& audio,
                    std::size_t firstSlot = 1,
                    const std::function<void(std::size_t, LevelRow&)>& fill = {}) {
        SessionLayout layout = namedSession(name);
        layout.levelFiles[0].rows = makeRows(audio.size() / 4800, firstSlot, fill);
        const std::string dir = writeSession(dir_ / ("sessions/" + name), layout);
        // The audio starts with the first record's period.
        const std::size_t second = (firstSlot - 1) / 10;
        char wave[64];  // room for any two numbers: -Wformat-truncation at -O1
        std::snprintf(wave, sizeof wave, "20200917_08%02zu%02zu.wav", second / 60, second % 60);
        writeWaveFile(dir + "/data.000/" + wave, audio);
    }
};

TEST_F(AudioRun, TonesAndABurstReadTheirLevelsInTheirBands) {
    // 3 minutes: 125 Hz at 1000 and 2 kHz at 2000 (raw amplitudes), the 2 kHz tone at 30000
    // from 90 s to 91 s (an overload).
    const std::size_t n = 180 * 48000;
    auto high = toneSamples(k2k, 2000.0, n);
    const auto burst = toneSamples(k2k, 30000.0, n);
    std::copy(burst.begin() + 90 * 48000, burst.begin() + 91 * 48000, high.begin() + 90 * 48000);
    addSession("Tones", mix({toneSamples(k125, 1000.0, n), high}), 1,
               [](std::size_t slot, LevelRow& r) {
                   if (slot == 100) r.battery = 11.8F;
                   if (slot == 1500) r.condition = 3;
               });
    const RunResult r =
        run({"-oct", "1", "Z", "F", "-hpf", "1000", "C", "F", "-i", "1", "-leq", "1"});
    ASSERT_EQ(r.status, 0) << r.output;

    const double low = toneLevel(1000.0), steady = toneLevel(2000.0), loud = toneLevel(30000.0);
    const double burstLeq =
        10.0 *
        std::log10((59.0 * std::pow(10.0, steady / 10.0) + std::pow(10.0, loud / 10.0)) / 60.0);
    const double c2k = SlmLibrary::FWeight::designResponseDb(SlmLibrary::FWeight::C, k2k, 48000);
    const auto b125 = resultRows(out() + "/Tones_125Hz.csv");
    const auto b2k = resultRows(out() + "/Tones_2kHz.csv");
    const auto hpf = resultRows(out() + "/Tones_HPF.csv");
    ASSERT_EQ(b125.size(), 3U);
    ASSERT_EQ(hpf.size(), 3U);
    for (std::size_t k = 0; k < 3; ++k) {
        // Date, time with seconds, Leq, Lmax, L1 .. L99, Lmin, temperature, battery, overload.
        const auto& row = b125[k];
        ASSERT_EQ(row.size(), 16U);
        EXPECT_EQ(row[0], "17/09/2020");
        EXPECT_EQ(row[1], "08:0" + std::to_string(k + 1) + ":00");
        EXPECT_EQ(row[13], "21.5");
        EXPECT_EQ(row[14], k == 0 ? "11.8" : "12.6");
        EXPECT_EQ(row[15], k == 2 ? "1" : "0");
        // A steady tone: every statistic at its level, no start-up dip in any block.
        for (std::size_t c = 2; c <= 12; ++c) EXPECT_NEAR(num(row[c]), low, 0.3) << k << " " << c;
        const double expected2k = k == 1 ? burstLeq : steady;
        EXPECT_NEAR(num(b2k[k][2]), expected2k, 0.3) << k;
        EXPECT_NEAR(num(b2k[k][3]), k == 1 ? loud : steady, 0.3) << k;
        EXPECT_NEAR(num(b2k[k][12]), steady, 0.3) << k;
        // The C-weighted high-pass channel keeps the 2 kHz tone alone; it has Lpeak and no
        // seconds.
        ASSERT_EQ(hpf[k].size(), 17U);
        EXPECT_EQ(hpf[k][1], "08:0" + std::to_string(k + 1));
        EXPECT_NEAR(num(hpf[k][2]), expected2k + c2k, 0.3) << k;
        EXPECT_NEAR(num(hpf[k][3]), (k == 1 ? loud : steady) + c2k, 0.3) << k;
        if (k != 1) {
            EXPECT_NEAR(num(hpf[k][13]), steady + c2k + 3.01, 0.2) << k;
        }
    }
    // Every row of every band, the first block's included: Lmax >= L1 >= ... >= L99 >= Lmin,
    // and the Leq between Lmin and Lmax (they cover the same samples).
    for (const char* band : {"8Hz", "16Hz", "31.5Hz", "63Hz", "125Hz", "250Hz", "500Hz", "1kHz",
                             "2kHz", "4kHz", "8kHz", "16kHz"}) {
        for (const auto& row : resultRows(out() + "/Tones_" + band + ".csv")) {
            for (std::size_t c = 3; c < 12; ++c) EXPECT_GE(num(row[c]), num(row[c + 1])) << band;
            EXPECT_LE(num(row[2]), num(row[3]) + 0.1) << band << " " << row[1];
            EXPECT_GE(num(row[2]), num(row[12]) - 0.1) << band << " " << row[1];
        }
    }
    // Two octaves or more from both tones: at least the 40.5 dB of the class 1 mask down.
    for (const char* band : {"8Hz", "16Hz", "31.5Hz", "500Hz", "8kHz", "16kHz"}) {
        EXPECT_LT(num(resultRows(out() + "/Tones_" + band + ".csv")[2][2]), steady - 40.0) << band;
    }
    // Octave Leq: one row a second, the 12 bands and the filtered channel; the burst's
    // second is overloaded.
    const auto leq = resultRows(out() + "/Tones_LEQ1OCT.csv");
    ASSERT_EQ(leq.size(), 180U);
    EXPECT_EQ(leq[90][1], "'08:01:31.0");
    EXPECT_EQ(leq[90][15], "1");
    EXPECT_EQ(leq[89][15], "0");
    EXPECT_NEAR(num(leq[100][6]), low, 0.1);
    EXPECT_NEAR(num(leq[100][14]), steady + c2k, 0.1);
    EXPECT_EQ(
        headerLines(out() + "/Tones_LEQ1OCT.csv")[20],
        "\"Date\",\"Time\",\"8Hz\",\"16Hz\",\"31.5Hz\",\"63Hz\",\"125Hz\",\"250Hz\",\"500Hz\","
        "\"1kHz\",\"2kHz\",\"4kHz\",\"8kHz\",\"16kHz\",\"HPF\",\"Overload\"\r");
}

TEST_F(AudioRun, ShortLeqRowsHoldTheAudioOfTheirTime) {
    // Records from 0:35.1 to 2:00.0: the first block has 25 s, the second 60 s; the audio
    // (of an odd data size) ends at 1:55.5, inside an interval.
    const std::size_t n = 85 * 48000;
    addSession("Odd", toneSamples(1000.0, 1000.0, n), 351);
    writeWaveFile(sessions() + "/Odd/data.000/20200917_080035.wav",
                  toneSamples(1000.0, 1000.0, 805 * 4800), {.after = "z", .dataSizeDelta = 1});
    struct Case {
        const char* seconds;
        std::size_t rows;
        std::vector<std::pair<std::size_t, const char*>> times;
    };
    const Case cases[] = {
        {"10", 9, {{0, "'08:00:40.0"}, {2, "'08:01:00.0"}, {3, "'08:01:10.0"}, {8, "'08:02:00.0"}}},
        {"4",
         21,
         {{0, "'08:00:36.0"}, {6, "'08:01:00.0"}, {7, "'08:01:04.0"}, {20, "'08:01:56.0"}}},
        {"1", 81, {{0, "'08:00:36.0"}, {80, "'08:01:56.0"}}},
    };
    for (const Case& c : cases) {
        const std::string dir = out() + c.seconds;
        ASSERT_EQ(run({"-oct", "1", "Z", "F", "-i", "1", "-leq", c.seconds}, dir).status, 0);
        const auto rows = resultRows(dir + "/Odd_LEQ1OCT.csv");
        ASSERT_EQ(rows.size(), c.rows) << c.seconds;
        for (const auto& [index, time] : c.times) EXPECT_EQ(rows[index][1], time) << c.seconds;
        // The 1 kHz band: the tone's level in every row, the odd part's included.
        for (std::size_t i = 1; i < rows.size(); ++i) {
            EXPECT_NEAR(num(rows[i][9]), toneLevel(1000.0), 0.1) << c.seconds << " " << i;
        }
    }
}

// Audio is placed by time: a missing hour file, a malformed record and a wave file that starts
// late cost only their own audio. Every raw level of the damaged session matches the undamaged
// one (after the first second of audio), and every octave Leq row holds the audio of its time.
TEST_F(AudioRun, DamagedSessionGivesTheLevelsOfTheUndamagedOneAtTheirTimes) {
    // Noise whose level jumps every 0.7 s, in two wave files: 12:59:40 - 13:00:20 and
    // 13:59:40 - 14:00:30; records 12:59:40.1 - 14:00:30.0.
    auto noise = [](std::uint32_t seed, std::size_t seconds) {
        std::vector<std::int16_t> x = markedSamples(seed, seconds * 48000);
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = static_cast<std::int16_t>(x[i] >> (1 + i / 33600 * 7 % 5));
        }
        return x;
    };
    const auto a = noise(1, 40);
    const auto b = noise(2, 50);
    auto write = [&](const std::string& name, bool damaged) {
        SessionLayout layout = namedSession(name);
        layout.levelFiles[0].header.hour = 12;
        layout.levelFiles[0].rows = makeRows(199, 35801);
        LevelFileLayout hour = layout.levelFiles[0];
        hour.header.hour = 13;
        hour.rows = makeRows(36000);
        if (!damaged) layout.levelFiles.push_back(hour);
        hour.header.hour = 14;
        hour.rows = makeRows(301);
        layout.levelFiles.push_back(hour);
        const std::string dir = writeSession(sessions() + "/" + name, layout);
        if (damaged) {
            std::string text = readFile(dir + "/data.000/20200917_14.csv");
            text.replace(text.find("\r\n0:10.5,") + 8, 1, ";");  // a malformed record
            writeFile(dir + "/data.000/20200917_14.csv", text);
        }
        // The damaged session's first wave file starts 5 s late.
        writeWaveFile(
            dir + (damaged ? "/data.000/20200917_125945.wav" : "/data.000/20200917_125940.wav"),
            std::vector<std::int16_t>(a.begin() + (damaged ? 5 * 48000 : 0), a.end()));
        writeWaveFile(dir + "/data.000/20200917_135940.wav", b);
    };
    write("Whole", false);
    const std::vector<std::string> options{"-oct", "1", "Z", "F", "-i", "1", "-leq", "1", "-csv"};
    ASSERT_EQ(run(options, out() + "W").status, 0);
    std::filesystem::remove_all(sessions() + "/Whole");
    write("Cut", true);
    const RunResult r = run(options, out() + "C");
    ASSERT_EQ(r.status, 0) << r.output;

    std::size_t compared = 0;
    for (const char* hour : {"/20200917_12.csv", "/20200917_14.csv"}) {
        const LevelFileContent whole = readLevelFile(out() + "W" + hour);
        const LevelFileContent cut = readLevelFile(out() + "C" + hour);
        std::map<unsigned, orv::LevelRecord> bySlot;
        for (const orv::LevelRecord& rec : whole.records) bySlot[slotOf(rec)] = rec;
        for (const orv::LevelRecord& rec : cut.records) {
            ASSERT_TRUE(bySlot.count(slotOf(rec)) != 0) << hour << " " << slotOf(rec);
            if (cut.header.hour == 12 && slotOf(rec) <= 35860) continue;  // the first second
            using L = orv::LevelRecord;
            for (float L::*level : {&L::splA, &L::leqA, &L::splC, &L::leqC}) {
                EXPECT_NEAR(rec.*level, bySlot[slotOf(rec)].*level, 0.1) << hour << slotOf(rec);
            }
            ++compared;
        }
    }
    EXPECT_EQ(compared, 139U + 300U);  // 12:59:46.1 - 12:59:59.9, 14:00:00.0 - 14:00:30.0 less one
    // Octave Leq rows: each at a time of the undamaged session's rows, with its levels where
    // it holds a whole second of audio in both (not the first second, nor 13:00:00, 14:00:00
    // and 14:00:11, which hold 0.9 s, 0.1 s and 0.9 s).
    std::map<std::string, std::vector<std::string>> wholeRows;
    for (const auto& row : resultRows(out() + "W/Whole_LEQ1OCT.csv")) wholeRows[row[1]] = row;
    const auto cutRows = resultRows(out() + "C/Cut_LEQ1OCT.csv");
    ASSERT_EQ(cutRows.size(), 15U + 31U);
    for (const auto& row : cutRows) {
        ASSERT_TRUE(wholeRows.count(row[1]) != 0) << row[1];
        if (row[1] == "'12:59:46.0" || row[1] == "'13:00:00.0" || row[1] == "'14:00:00.0" ||
            row[1] == "'14:00:11.0") {
            continue;
        }
        for (std::size_t band = 4; band < 14; ++band) {
            EXPECT_NEAR(num(row[band]), num(wholeRows[row[1]][band]), 0.2) << row[1] << " " << band;
        }
    }
}

TEST_F(AudioRun, OutputIsTheSameForAnyWorkerCountAndFinishingOrder) {
    // A triggered session of twelve 5 s recordings, each its own block (-trg C): noise whose
    // level changes every second under two tones. The last runs past the last record.
    SessionLayout layout = namedSession("Same");
    layout.info.trigSetting = "ON";
    layout.info.trigPreRecLength = "0";
    // The records end at 08:01:10.0, inside the last recording (08:01:07 - 08:01:12).
    layout.levelFiles[0].rows = makeRows(700, 1);
    const std::string dir = writeSession(dir_ / "sessions/Same", layout);
    const std::size_t n = 5 * 48000;
    for (unsigned k = 0; k < 12; ++k) {
        std::vector<std::int16_t> noise = markedSamples(k, n);
        for (std::size_t i = 0; i < n; ++i) {
            noise[i] = static_cast<std::int16_t>(noise[i] / (4 << ((i / 48000 + k) % 5)));
        }
        char name[32];
        std::snprintf(name, sizeof name, "20200917_08%02u%02u.wav", (1 + 6 * k) / 60,
                      (1 + 6 * k) % 60);
        writeWaveFile(dir + "/data.000/" + name,
                      mix({noise, toneSamples(k125, 3000.0, n), toneSamples(k2k, 500.0, n)}));
    }
    const std::vector<std::string> options{"-oct", "3",  "Z",  "S",  "-bpf", "500", "2000",
                                           "A",    "F",  "-i", "1",  "-trg", "C",   "-leq",
                                           "1",    "-p", "10", "50", "90",   "-csv"};
    orv::RunEnvironment one;
    one.audio.workerThreads = 1;
    one.audio.workerLimit = 1;
    orv::RunEnvironment many;
    many.audio.workerThreads = 4;
    many.audio.workerLimit = 4;
    orv::RunEnvironment reverse;
    reverse.audio.workerThreads = 1;
    reverse.audio.reverseBlockOrder = true;
    const RunResult first = run(options, out() + "1", one);
    ASSERT_EQ(first.status, 0);
    EXPECT_NE(first.output.find("ERR: " + native("data.000/20200917_080107.wav") +
                                " runs past the last level record (08:01:10.0) - the rest of its "
                                "audio is not analysed\r\n"),
              std::string::npos)
        << first.output;
    ASSERT_EQ(run(options, out() + "N", many).status, 0);
    ASSERT_EQ(run(options, out() + "R", reverse).status, 0);
    auto names = listNames(out() + "1");
    ASSERT_EQ(names.size(), 42U);  // the run record, general, 2 Leq, 36 bands, filtered, hour
    names.erase(names.begin());    // .orv_runs: the records differ by their time
    const auto rows = resultRows(out() + "1/Same_1kHz.csv");
    ASSERT_EQ(rows.size(), 12U);
    EXPECT_EQ(rows[0][1], "08:00:06");   // stamped by the first record after the recording
    EXPECT_EQ(rows[11][1], "08:01:10");  // by the last record: what the records cover of it
    EXPECT_EQ(resultRows(out() + "1/Same_LEQ3OCT.csv").size(), 58U);
    for (const std::string& name : names) {
        const std::string expected = readFile(out() + "1/" + name);
        EXPECT_EQ(readFile(out() + "N/" + name), expected) << name;
        EXPECT_EQ(readFile(out() + "R/" + name), expected) << name;
    }
}

// An hour-long block analysed in pieces on the workers: 08:58:00 - 09:01:00 with a gap in the
// records (08:58:30 - 08:58:35) and one in the audio (08:59:10 - 08:59:20), -i 60, so that the
// block 08:58 - 09:00 and the incomplete one after it cross the pieces' edges and their
// gaps. Pieces of 20 s read as one analysis of the block (one piece) within 0.05 dB (Ln: one
// 0.1 dB class), every row at the same time; and the files are the same bytes for one worker,
// two, and the pieces finishing last first.
TEST_F(AudioRun, LongBlocksInPiecesReadAsOneAnalysisWhateverTheWorkers) {
    SessionLayout layout = namedSession("Long");
    layout.levelFiles[0].rows = makeRows(299, 34801);
    for (const LevelRow& row : makeRows(850, 34801 + 349)) layout.levelFiles[0].rows.push_back(row);
    LevelFileLayout nine = layout.levelFiles[0];
    nine.header.hour = 9;
    nine.rows = makeRows(601);
    layout.levelFiles.push_back(nine);
    const std::string dir = writeSession(sessions() + "/Long", layout);
    std::vector<std::int16_t> noise = markedSamples(3, 180 * 48000);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<std::int16_t>(noise[i] >> (i / 33600 * 7 % 6));
    }
    writeWaveFile(dir + "/data.000/20200917_085800.wav",
                  std::vector<std::int16_t>(noise.begin(), noise.begin() + 70 * 48000));
    writeWaveFile(dir + "/data.000/20200917_085920.wav",
                  std::vector<std::int16_t>(noise.begin() + 80 * 48000, noise.end()));

    const std::vector<std::string> options{"-oct", "1", "Z",  "F",  "-bpf", "500", "2000",
                                           "A",    "S", "-i", "60", "-leq", "1",   "-csv"};
    auto environment = [](unsigned workers, std::size_t piecePeriods, bool reverse) {
        orv::RunEnvironment e;
        e.audio.workerThreads = workers;
        e.audio.workerLimit = workers;
        e.audio.piecePeriods = piecePeriods;
        e.audio.reverseBlockOrder = reverse;
        return e;
    };
    ASSERT_EQ(run(options, out() + "W", environment(1, 100000, false)).status, 0);
    ASSERT_EQ(run(options, out() + "1", environment(1, 200, false)).status, 0);
    ASSERT_EQ(run(options, out() + "2", environment(2, 200, false)).status, 0);
    ASSERT_EQ(run(options, out() + "R", environment(1, 200, true)).status, 0);
    auto names = listNames(out() + "1");
    ASSERT_EQ(names.size(), 19U);  // the run record, general, 2 Leq, 12 bands, BPF, 2 hours
    names.erase(names.begin());    // .orv_runs
    EXPECT_EQ(resultRows(out() + "1/Long_1kHz.csv").size(), 1U);
    // A row a second: 180 s less 4 without records and 10 without audio.
    EXPECT_EQ(resultRows(out() + "1/Long_LEQ1OCT.csv").size(), 166U);
    auto value = [](const std::string& field, double& v) {
        std::size_t used = 0;
        try {
            v = std::stod(field.substr(field.rfind('\'') + 1), &used);
        } catch (const std::exception&) {
            return false;
        }
        return used != 0 && field.find(':') == std::string::npos;
    };
    for (const std::string& name : names) {
        const std::string expected = readFile(out() + "1/" + name);
        EXPECT_EQ(readFile(out() + "2/" + name), expected) << name;
        EXPECT_EQ(readFile(out() + "R/" + name), expected) << name;
        if (name.find("Long_") != 0) continue;
        const auto pieces = resultRows(out() + "1/" + name);
        const auto whole = resultRows(out() + "W/" + name);
        ASSERT_EQ(pieces.size(), whole.size()) << name;
        for (std::size_t r = 0; r < pieces.size(); ++r) {
            ASSERT_EQ(pieces[r].size(), whole[r].size()) << name;
            EXPECT_EQ(pieces[r][1], whole[r][1]) << name;  // the time
            for (std::size_t f = 2; f < pieces[r].size(); ++f) {
                double a = 0, b = 0;
                if (pieces[r][f] == whole[r][f]) continue;
                ASSERT_TRUE(value(pieces[r][f], a) && value(whole[r][f], b)) << name;
                const bool ln = name.find("LEQ") == std::string::npos && f >= 4 && f <= 11;
                EXPECT_NEAR(a, b, ln ? 0.101 : 0.0501) << name << " row " << r << " field " << f;
            }
        }
    }
}

TEST_F(AudioRun, FileNamesAndHeadersInBothLayouts) {
    addSession("Hdr", toneSamples(1000.0, 1000.0, 61 * 48000));
    const std::vector<std::string> options{"-oct", "1", "A",  "F", "-lpf", "1000",
                                           "C",    "S", "-i", "1", "-leq", "10"};
    ASSERT_EQ(run(options).status, 0);
    EXPECT_EQ(listNames(out()).size(), 17U);  // run record, general, 2 Leq, 12 bands, filtered

    auto bin = options;
    bin.push_back("-bin");
    ASSERT_EQ(run(bin, out() + "bin").status, 0);
    const std::string dir = out() + "bin/Hdr/";
    for (const char* name : {"GEN_A_1_F.csv", "LEQ_A_10_F.csv", "LEQ1OCT_A_10_F.csv",
                             "1OCT1kHz_A_1_F.csv", "1OCT16kHz_A_1_F.csv", "LPF-1122-0_C_1_S.csv"}) {
        EXPECT_TRUE(exists(dir + name)) << name;
    }
    const auto band = headerLines(dir + "1OCT1kHz_A_1_F.csv");
    EXPECT_EQ(band[0],
              "\"Quellmark -  Type 1 Environmental Noise Logger - 1kHz Octave Band Results\"\r");
    EXPECT_EQ(band[5], "\"Frequency Weighting\",\"\",\"\",\"\",\"A\"\r");
    EXPECT_EQ(band[6], "\"Time Averaging\",\"\",\"\",\"\",\"Fast\"\r");
    EXPECT_EQ(band[7], "\"Statistical Interval\",\"\",\"\",\"\",\"1 min\"\r");
    EXPECT_EQ(band[11], "\"Short Term Leq Length\",\"\",\"\",\"\",\"Not Applicable\"\r");
    EXPECT_EQ(band[20],
              "\"Date\",\"Time\",\"Leq\",\"Lmax\",\"L1\",\"L5\",\"L10\",\"L25\",\"L50\",\"L75\","
              "\"L90\",\"L99\",\"Lmin\",\"Temp\",\"Battery\",\"Overload\"\r");
    const auto filtered = headerLines(dir + "LPF-1122-0_C_1_S.csv");
    EXPECT_EQ(filtered[0], "\"Quellmark -  Type 1 Environmental Noise Logger - LPF Results\"\r");
    EXPECT_EQ(filtered[5], "\"Frequency Weighting\",\"\",\"\",\"\",\"C\"\r");
    EXPECT_EQ(filtered[6], "\"Time Averaging\",\"\",\"\",\"\",\"Slow\"\r");
    EXPECT_EQ(filtered[20],
              "\"Date\",\"Time\",\"Leq\",\"Lmax\",\"L1\",\"L5\",\"L10\",\"L25\",\"L50\",\"L75\","
              "\"L90\",\"L99\",\"Lmin\",\"Lpeak\",\"Temp\",\"Battery\",\"Overload\"\r");
    const auto octave = headerLines(dir + "LEQ1OCT_A_10_F.csv");
    EXPECT_EQ(octave[5], "\"Frequency Weighting\",\"\",\"\",\"\",\"A\"\r");
    EXPECT_EQ(octave[6], "\"Time Averaging\",\"\",\"\",\"\",\"Fast\"\r");
    EXPECT_EQ(octave[11], "\"Short Term Leq Length\",\"\",\"\",\"\",\"10 sec\"\r");
    // Both layouts hold the same rows.
    EXPECT_EQ(readFile(dir + "1OCT1kHz_A_1_F.csv"), readFile(out() + "/Hdr_1kHz.csv"));
}

// A wave file that is stereo, or a FIFO (refused without waiting on it), costs only its own
// session's audio.
TEST_F(AudioRun, AnUnusableWaveFileCostsOnlyItsOwnSession) {
    const auto audio = toneSamples(1000.0, 1000.0, 61 * 48000);
    addSession("Good", audio);
    const std::vector<std::string> options{"-oct", "1", "Z", "F", "-i", "1", "-csv"};
    ASSERT_EQ(run(options, out() + "clean").status, 0);
    addSession("Bad", audio);  // processed first
    const std::string wave = dir_ / "sessions/Bad/data.000/20200917_080000.wav";
    for (const char* damage : {"stereo", "fifo"}) {
        SCOPED_TRACE(damage);
        std::string message = "Raw Data Disabled - Error Opening PCM Data file\r\n";
        if (std::string(damage) == "stereo") {
            writeWaveFile(wave, audio, WaveLayout{.channels = 2});
        } else if (std::filesystem::remove(wave) && makeFifo(wave)) {
            message = "ERR: " + native("data.000/20200917_080000.wav") +
                      " is not a regular file - skipped\r\nERR: " +
                      native("data.000/20200917_080000.wav") +
                      " skipped - the records of its time take no audio\r\n" + message;
        } else {
            continue;  // no FIFOs here
        }
        const RunResult r = run(options, out() + damage);
        ASSERT_EQ(r.status, 2);  // the bad session's audio results are lost
        EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
        EXPECT_TRUE(resultRows(out() + damage + "/Bad_1kHz.csv").empty());
        for (const std::string& name : listNames(out() + "clean")) {
            if (name == ".orv_runs") continue;  // the run records differ by their time
            EXPECT_TRUE(readFile(out() + damage + "/" + name) == readFile(out() + "clean/" + name))
                << name;
        }
    }
}

// A result file that cannot be created (a directory in its place) costs only its own rows:
// every other file of the session and of the next session is written in full.
TEST_F(AudioRun, AResultFileThatCannotBeCreatedCostsOnlyItself) {
    const auto audio = toneSamples(1000.0, 1000.0, 61 * 48000);
    addSession("A", audio);
    addSession("B", audio);
    const std::vector<std::string> options{"-oct", "3", "Z",  "F", "-bpf", "500", "2000",
                                           "A",    "F", "-i", "1", "-leq", "1",   "-csv"};
    ASSERT_EQ(run(options, out() + "clean").status, 0);
    const auto clean = listNames(out() + "clean");
    for (const char* blocked : {"A_6.3Hz.csv", "A_1kHz.csv", "A_LEQ.csv", "A_LEQ3OCT.csv",
                                "A_BPF.csv", "20200917_08.csv"}) {
        SCOPED_TRACE(blocked);
        const std::string dir = out() + blocked;
        const std::string path = native(dir + "/" + blocked);
        makeDirs(path);
        const RunResult r = run(options, dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.output.find("Unable to open " + path + " : " +
                                std::to_string(resultFileError(path)) + "\r\n"),
                  std::string::npos)
            << r.output;
        for (const std::string& name : clean) {
            if (name == ".orv_runs" || name == blocked) continue;
            EXPECT_TRUE(readFile(dir + "/" + name) == readFile(out() + "clean/" + name)) << name;
        }
    }
}

// A write that fails (one file's, or every write once the disk is full) costs only the files
// it hits: each incomplete file is named once and holds what came before the failure; every
// other file, raw files of later hours included, is written in full.
TEST_F(AudioRun, WriteFailuresNameEveryIncompleteFileAndStopNoOther) {
    SessionLayout layout = namedSession("W");  // two minutes of audio across the hour
    layout.levelFiles[0].rows = makeRows(599, 35401);
    LevelFileLayout nine = layout.levelFiles[0];
    nine.header.hour = 9;
    nine.rows = makeRows(601, 0);
    layout.levelFiles.push_back(nine);
    const std::string dir = writeSession(sessions() + "/W", layout);
    writeWaveFile(dir + "/data.000/20200917_085900.wav", toneSamples(1000.0, 1000.0, 120 * 48000));
    const std::vector<std::string> options{"-oct", "1", "Z",  "F", "-bpf", "500", "2000",
                                           "A",    "F", "-i", "1", "-leq", "1",   "-csv"};
    ASSERT_EQ(run(options, out() + "clean").status, 0);
    auto names = listNames(out() + "clean");
    names.erase(names.begin());  // .orv_runs: the records differ by their time
    std::uint64_t total = 0;
    for (const std::string& name : names) total += readFile(out() + "clean/" + name).size();

    const int full = platform::diskFullError();
    const std::string general = native(out() + "general/W.csv");
    auto generalWrites = std::make_shared<std::atomic<unsigned>>(0);
    auto diskBytes = std::make_shared<std::atomic<std::uint64_t>>(0);
    const std::pair<const char*, orv::ResultWriteFault> cases[] = {
        {"general",  // the header in four writes, the first row, then the second fails
         [=](const std::string& path, std::size_t) {
             return path == general && ++*generalWrites == 6 ? full : 0;
         }},
        {"disk", [=](const std::string&, std::size_t bytes) {
             return (*diskBytes += bytes) > total / 2 ? full : 0;
         }}};
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        orv::RunEnvironment environment;
        environment.writeFault = fault;
        const RunResult r = run(options, out() + name, environment);
        EXPECT_EQ(r.status, 2);
        std::size_t incomplete = 0;
        for (const std::string& file : names) {
            const std::string path = native(out() + name + "/" + file);
            const std::string expected = readFile(out() + "clean/" + file);
            const std::string written = readFile(path);
            const std::string message =
                "ERR: Unable to write " + path + " : " + platform::errorText(full) + "\r\n";
            const std::size_t at = r.output.find(message);
            EXPECT_EQ(at != std::string::npos, written != expected) << file;
            EXPECT_EQ(at, r.output.rfind(message)) << file;
            EXPECT_TRUE(expected.starts_with(written)) << file;  // what came before the failure
            if (written != expected) ++incomplete;
        }
        if (std::string(name) == "general") {
            EXPECT_EQ(incomplete, 1U);
        }
    }
}

}  // namespace
