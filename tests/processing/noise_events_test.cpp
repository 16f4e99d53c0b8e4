// Noise events: the detector's rules on level sequences, and whole runs with -evt: the events
// file, and the audio clips against the wave files' bytes.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/error_text.h"
#include "processing/event_detector.h"
#include "support/result_csv.h"
#include "support/session_builder.h"
#include "support/test_support.h"
#include "support/wave_builder.h"

namespace {

using namespace testing_support;

// Each case: runs of records (count, level; a count of 0 is a break in the sequence) through
// a detector at 60 dB with a minimum of 1 s, and the events as "first record+records end".
TEST(EventDetector, HysteresisGapsSessionEndAndMinimum) {
    struct Case {
        const char* what;
        std::vector<std::pair<unsigned, float>> runs;
        std::string events;
    };
    const Case cases[] = {
        {"pass-by", {{20, 50}, {30, 70}, {20, 50}}, "20+30Q"},
        {"60.0 is not above 60", {{20, 60.0F}, {15, 60.1F}, {20, 50}}, "20+15Q"},
        {"a 2 dB dip does not split", {{10, 70}, {15, 58}, {10, 70}, {20, 50}}, "0+35Q"},
        {"3 dB down is still in", {{10, 70}, {15, 57}, {10, 70}, {20, 50}}, "0+35Q"},
        {"a 4 dB dip for 1.5 s splits", {{10, 70}, {15, 56}, {10, 70}, {20, 50}}, "0+10Q 25+10Q"},
        {"a 4 dB dip for 0.9 s does not", {{10, 70}, {9, 56}, {10, 70}, {20, 50}}, "0+29Q"},
        {"quiet tail joins only before a rise",
         {{10, 70}, {5, 40}, {2, 58}, {9, 40}, {10, 40}},
         "0+17Q"},
        {"never across a gap", {{10, 70}, {0, 0}, {12, 70}, {20, 50}}, "0+10G 10+12Q"},
        {"cut by the session's end", {{5, 50}, {15, 70}, {3, 50}}, "5+15S"},
        {"shorter than 1 s is none", {{9, 70}, {20, 50}, {10, 61}, {20, 50}}, "29+10Q"},
        {"a cut one as well", {{9, 70}}, ""},
    };
    for (const Case& c : cases) {
        orv::EventDetector d(60.0, 1.0);
        std::uint64_t t = 1000 * orv::kTicksPerPeriod;
        const std::uint64_t t0 = t;
        bool gap = false;
        for (const auto& [count, level] : c.runs) {
            if (count == 0) gap = true;
            for (unsigned i = 0; i < count; ++i, gap = false) {
                t += orv::kTicksPerPeriod;
                d.step(t, level, level - 0.5F, gap);
            }
        }
        d.finish();
        std::string got;
        for (const orv::NoiseEvent& e : d.events())
            got.append(got.empty() ? "" : " ")
                .append(std::to_string((e.start - t0) / orv::kTicksPerPeriod))
                .append("+")
                .append(std::to_string(e.periods))
                .append(1, "QGS"[static_cast<int>(e.end)]);
        EXPECT_EQ(got, c.events) << c.what;
    }
}

double num(const std::string& field) { return std::stod(field); }

// A session of three minutes from 08:00:00.1 (17/09/2020), audio from two one-minute wave
// files (08:00-08:01, 08:01-08:02) and none after, and four loud stretches (records of
// slots first..last): inside the first file, across the two, across the audio's end, after it.
class EventRun : public ToolTest {
protected:
    struct Loud {
        std::size_t first, last, peakSlot;
        float peak;
    };
    const std::vector<Loud> loud_ = {{101, 150, 125, 74.3F},
                                     {581, 630, 601, 78.2F},
                                     {1191, 1240, 1200, 71.0F},
                                     {1501, 1550, 1510, 69.9F}};
    std::vector<std::vector<std::int16_t>> waves_ = {markedSamples(1, 60 * 48000),
                                                     markedSamples(2, 60 * 48000)};

    static float levelOf(const std::vector<Loud>& loud, std::size_t slot) {
        for (const Loud& l : loud)
            if (slot >= l.first && slot <= l.last)
                return slot == l.peakSlot ? l.peak : 65.0F + static_cast<float>(slot % 7) * 0.3F;
        return slot % 100 == 30 ? 66.0F : 45.0F;  // a single loud record is no event
    }

    void SetUp() override {
        SessionLayout layout = namedSession("Road");
        layout.levelFiles[0].rows = makeRows(1800, 1, [&](std::size_t slot, LevelRow& r) {
            r.splA = r.splC = levelOf(loud_, slot);
            r.leqA = r.leqC = r.splA - 0.4F - static_cast<float>(slot % 3) * 0.2F;
        });
        const std::string dir = writeSession(sessions() + "/Road", layout);
        writeWaveFile(dir + "/data.000/20200917_080000.wav", waves_[0]);
        writeWaveFile(dir + "/data.000/20200917_080100.wav", waves_[1]);
    }

    // The wave files' bytes of seconds [from, to) after 08:00:00, as a clip holds them.
    std::string audioBytes(double from, double to) const {
        std::string bytes;
        for (auto s = static_cast<std::size_t>(from * 48000); s < to * 48000; ++s) {
            const std::int16_t v = waves_[s / (60 * 48000)][s % (60 * 48000)];
            bytes += static_cast<char>(v & 0xFF);
            bytes += static_cast<char>((v >> 8) & 0xFF);
        }
        return bytes;
    }
};

TEST_F(EventRun, EventsFileAndClipsCopiedFromTheAudio) {
    const RunResult r = run({"-i", "1", "-evt", "60", "1"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("MSG: 4 noise events, 3 audio clips (2.0 MB)\r\n"), std::string::npos)
        << r.output;
    const auto head = headerLines(out() + "/Road_EVENTS.csv");
    EXPECT_EQ(head[0],
              "\"Quellmark -  Type 1 Environmental Noise Logger - Noise Events above 60 dB for 1 s "
              "or more\"\r");
    EXPECT_EQ(
        head[20],
        "\"Date\",\"Time\",\"Duration\",\"Max Date\",\"Max Time\",\"LAFmax\",\"LAeq\",\"LAE\","
        "\"Audio\",\"Clip\",\"Ended By\"\r");
    const auto rows = resultRows(out() + "/Road_EVENTS.csv");
    // Start, duration, time of the maximum, audio and clip; clip windows in seconds after 08:00.
    const std::vector<std::vector<std::string>> expected = {
        {"'08:00:10.0", "5.0", "'08:00:12.5", "Yes", "clips/Road/20200917_080010.0.wav"},
        {"'08:00:58.0", "5.0", "'08:01:00.1", "Yes", "clips/Road/20200917_080058.0.wav"},
        {"'08:01:59.0", "5.0", "'08:02:00.0", "Part", "clips/Road/20200917_080159.0.wav"},
        {"'08:02:30.0", "5.0", "'08:02:31.0", "No", ""}};
    const double clips[][2] = {{8, 17}, {56, 65}, {117, 120}};
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& row = rows[i];
        ASSERT_EQ(row.size(), 11U);
        EXPECT_EQ((std::vector<std::string>{row[1], row[2], row[4], row[8], row[9]}), expected[i]);
        EXPECT_EQ(row[0] + row[3] + row[10], "17/09/202017/09/2020Quiet");
        // LAFmax is the highest level of the records; LAE their summed 100 ms energy.
        EXPECT_NEAR(num(row[5]), loud_[i].peak, 1e-5);
        double energy = 0;
        for (std::size_t s = loud_[i].first; s <= loud_[i].last; ++s)
            energy += std::pow(10.0, (levelOf(loud_, s) - 0.4 - (s % 3) * 0.2) / 10.0) * 0.1;
        EXPECT_NEAR(num(row[7]), 10 * std::log10(energy), 0.1);
        EXPECT_NEAR(num(row[6]), 10 * std::log10(energy / 5.0), 0.1);
        if (i < 3) {
            const std::string clip = readFile(out() + "/" + row[9]);
            ASSERT_EQ(clip.size(), 44 + (clips[i][1] - clips[i][0]) * 96000);
            EXPECT_EQ(clip.substr(0, 4) + clip.substr(8, 8), "RIFFWAVEfmt ");
            EXPECT_TRUE(clip.substr(44) == audioBytes(clips[i][0], clips[i][1]));
        }
    }
    EXPECT_EQ(listNames(out() + "/clips/Road").size(), 3U);
}

// -bin, C weighting, one clip a day: the highest event's clip cannot be written (a directory
// holds its name), which loses that clip only. Then an events file that cannot be created
// costs only itself.
TEST_F(EventRun, ClipLimitAndFilesThatCannotBeWritten) {
    const std::string blocked = native(out() + "/clips/Road/20200917_080058.0.wav");
    makeDirs(blocked);
    RunResult r = run({"-bin", "-w", "C", "-evt", "60", "1", "-evc", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(
        r.output.find("ERR: Unable to write " + blocked + " : " +
                      platform::errorText(static_cast<int>(resultFileError(blocked))) + "\r\n"),
        std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("MSG: 4 noise events, 0 audio clips (0.0 MB)\r\n"), std::string::npos);
    const std::string events = out() + "/Road/EVENTS_C_60.csv";
    EXPECT_NE(headerLines(events)[20].find("\"LCFmax\",\"LCeq\",\"LCE\""), std::string::npos);
    for (const auto& row : resultRows(events)) EXPECT_EQ(row[9], "");

    makeDirs(out() + "/flat/Road_EVENTS.csv");
    r = run({"-i", "1", "-evt", "60", "1"}, out() + "/flat");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("Unable to open " + native(out() + "/flat/Road_EVENTS.csv")),
              std::string::npos);
    EXPECT_EQ(listNames(out() + "/flat/clips/Road").size(), 3U);
    EXPECT_EQ(resultRows(out() + "/flat/Road.csv").size(), 3U);
}

}  // namespace
