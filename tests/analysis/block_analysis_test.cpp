// The analysis of one block: a block with its pre-roll reads as the same stretch of one
// continuous analysis, and the work item reports what went wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "analysis/pre_roll.h"
#include "level_library/slm.h"
#include "platform/error_text.h"
#include "processing/block_worker.h"
#include "results/result_naming.h"
#include "support/test_support.h"
#include "support/wave_builder.h"

namespace {

using namespace testing_support;

constexpr std::size_t kPeriod = 4800;

// Noise whose level jumps every 0.7 s over 30 dB, with a rumble at 7 Hz that comes and goes:
// the lowest bands and every statistic move.
std::vector<std::int16_t> unsteadyNoise(std::size_t count) {
    std::vector<std::int16_t> out = markedSamples(11, count);
    const auto rumble = toneSamples(7.0, 6000.0, count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t step = i / 33600;
        const double gain = std::pow(10.0, -static_cast<double>(step * 7 % 31) / 20.0) / 8.0;
        const double low = (step / 3) % 2 == 0 ? rumble[i] : 0.0;
        out[i] = static_cast<std::int16_t>(std::lround(out[i] * gain + low));
    }
    return out;
}

class BlockAnalysis : public ::testing::Test {
protected:
    void SetUp() override {
        writeWaveFile(dir_ / "a.wav", audio_);
        source_ = std::make_shared<orv::WaveSource>();
        source_->name = "a.wav";
        source_->path = dir_ / "a.wav";
    }
    // A block of the periods [first, last) with `preRoll` periods before it.
    orv::AudioBlock block(std::size_t first, std::size_t last, std::size_t preRoll,
                          std::uint64_t sequence = 0) const {
        orv::AudioBlock b;
        b.sequence = sequence;
        b.audio.append(source_, 44 + first * kPeriod * 2, (last - first) * kPeriod);
        b.marks.assign(last - first, 0);
        orv::AudioRun run;
        run.preRoll.append(source_, 44 + (first - preRoll) * kPeriod * 2, preRoll * kPeriod);
        run.preRollMarks.assign(preRoll, 0);
        b.runs.push_back(run);
        b.time = {2020, 9, 0, 17, 8, 0, 40, 0};
        platform::FileTime start = 0;
        platform::systemTimeToFileTime({2020, 9, 0, 17, 8, 0, 0, 0}, start);
        for (std::size_t k = first; k < last; ++k) {
            orv::BlockPeriod p;
            p.end = start + (k + 1) * platform::kTicksPerSecond / 10;
            platform::fileTimeToSystemTime(p.end, p.time);
            b.periods.push_back(p);
        }
        return b;
    }

    TempDir dir_;
    std::vector<std::int16_t> audio_ = unsteadyNoise(40 * 48000);
    std::shared_ptr<orv::WaveSource> source_;
};

// Z weighting keeps the lowest bands loud; one run goes through the A-weighting filter.
TEST_F(BlockAnalysis, BlockWithPreRollReadsAsOneContinuousAnalysis) {
    using SlmLibrary::FWeight;
    using SlmLibrary::TWeight;
    int classFlips = 0;
    for (const auto& [tw, fw] :
         {std::pair{TWeight::F, FWeight::Z}, {TWeight::S, FWeight::Z}, {TWeight::N, FWeight::A}}) {
        orv::BandAnalysisSettings s;
        s.bandCount = 36;
        s.octaveTimeWeighting = tw;
        s.octaveFreqWeighting = fw;
        s.percentiles = {1, 10, 50, 90, 99};
        // Every band's warm-up ends inside the pre-roll.
        SlmLibrary::Slm probe;
        probe.initThirdOct(tw, fw, 0, 35, 48000, 0);
        for (unsigned b = 0; b < 36; ++b) EXPECT_LT(probe.settlingSeconds(b), s.preRollSeconds());

        // The reference: one meter over 40 s, its statistics cleared at 20 s.
        SlmLibrary::Slm whole;
        whole.initThirdOct(tw, fw, 0, 35, 48000, 0);
        whole.setPercentiles(s.percentiles);
        whole.resetAll();
        std::vector<float> x(audio_.size());
        SlmLibrary::Slm::preCondition(audio_.data(), x.data(), nullptr, x.size(), 1.0F, 1.0F);
        for (std::size_t pos = 0; pos < x.size(); pos += 48000) {
            if (pos == 20 * 48000) whole.resetStatistics();
            whole.addSamples(x.data() + pos, 48000, 4800, 0);
        }

        orv::BlockResult result, pieces;
        std::string error;
        s.leqSeconds = 1;
        const orv::AudioBlock twenty = block(200, 400, s.preRollSeconds() * 10);
        ASSERT_EQ(orv::analyseBlock(twenty, s, result, error), orv::BlockFailure::None);
        ASSERT_EQ(result.bands.size(), 36U);
        // The same block in pieces of 6 s (S: 9 s, the shortest its pre-roll allows), their
        // statistics merged: one analysis of the block within 0.05 dB, short Leqs included.
        s.piecePeriods = 60;
        EXPECT_EQ(orv::blockPieceCount(twenty, s), tw == TWeight::S ? 3U : 4U);
        ASSERT_EQ(orv::analyseBlock(twenty, s, pieces, error), orv::BlockFailure::None);
        ASSERT_EQ(pieces.bands.size(), 36U);
        ASSERT_EQ(pieces.leqRows.size(), 20U);
        for (std::size_t k = 0; k < 20; ++k) {
            EXPECT_EQ(pieces.leqRows[k].time.second, result.leqRows[k].time.second);
            for (unsigned c = 0; c < 36; ++c) {
                EXPECT_NEAR(pieces.leqRows[k].levels[c], result.leqRows[k].levels[c], 0.05);
            }
        }
        for (unsigned b = 0; b < 36; ++b) {
            float leq, lmin, lmax, lpeak;
            std::vector<float> levels(5);
            whole.getStatistics(b, &leq, &lmin, &lmax, levels.data(), &lpeak, nullptr, nullptr);
            const orv::BandIntervalResult& r = result.bands[b];
            EXPECT_NEAR(r.leq, leq, 0.2) << tw << " band " << b;
            EXPECT_NEAR(r.lmin, lmin, 0.2) << tw << " band " << b;
            EXPECT_NEAR(r.lmax, lmax, 0.2) << tw << " band " << b;
            for (std::size_t p = 0; p < levels.size(); ++p) {
                EXPECT_NEAR(r.percentileLevels[p], levels[p], 0.2) << tw << " band " << b;
            }
            const orv::BandIntervalResult& m = pieces.bands[b];
            for (const auto& [merged, single] : {std::pair{m.leq, r.leq},
                                                 {m.lmin, r.lmin},
                                                 {m.lmax, r.lmax},
                                                 {m.lpeak, r.lpeak}}) {
                EXPECT_NEAR(merged, single, 0.05) << tw << " band " << b;
            }
            // Ln is read off 0.1 dB classes: a level a thousandth of a dB off may cross the
            // edge of its class.
            for (std::size_t p = 0; p < levels.size(); ++p) {
                EXPECT_NEAR(m.percentileLevels[p], r.percentileLevels[p], 0.101) << tw << " " << b;
                classFlips += m.percentileLevels[p] != r.percentileLevels[p] ? 1 : 0;
            }
        }
    }
    EXPECT_LE(classFlips, 5);  // of 540 levels
}

// The audio made to stand before a block without a past: tones go on without a jump in their
// phase; a block too short to search mirrors its start.
TEST(PreRoll, MadeAudioContinuesTheBlock) {
    const double pi = std::acos(-1.0);
    auto tones = [pi](double t) {
        return 1000.0 * std::sin(2 * pi * 125.89 * t) + 300.0 * std::sin(2 * pi * 1995.3 * t + 1.0);
    };
    std::vector<float> x(orv::kExtendSearchSamples);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(tones(i / 48000.0));
    std::vector<float> made(48000);
    orv::extendBackwards(x.data(), x.size(), made.size(), made.data());
    // The last 0.1 s before the block, against the tones' own past.
    for (std::size_t j = made.size() - 4800; j < made.size(); ++j) {
        ASSERT_NEAR(made[j], tones((static_cast<double>(j) - 48000.0) / 48000.0), 20.0) << j;
    }
    const float shortBlock[3] = {1.0F, 2.0F, 3.0F};
    orv::extendBackwards(shortBlock, 3, 8, made.data());
    EXPECT_EQ(std::vector<float>(made.begin(), made.begin() + 8),
              (std::vector<float>{2, 1, 1, 2, 3, 3, 2, 1}));
}

// Blocks whose meter cannot be set up or whose audio cannot be read are reported and give no
// rows; the good block after them gives its row in every band file.
TEST_F(BlockAnalysis, FailuresAreReportedAndLeaveNoRows) {
    orv::BandAnalysisSettings s;
    s.bandCount = 12;
    s.octaveTimeWeighting = SlmLibrary::TWeight::I;  // refused by the meter
    std::string printed;
    platform::Console console(&printed);
    orv::RunResults run(console);
    orv::ProcessingSettings settings;
    settings.outputDir = dir_ / "";
    orv::BandResultsWriter writer(run);
    ASSERT_TRUE(writer.openBandFiles(orv::ResultNaming(settings, "S", 2), 12));
    orv::PendingIntervalMap pending(writer, nullptr);
    orv::AnalysisRunState state;
    state.filterErrorPause = std::chrono::milliseconds(0);
    orv::BlockWorker refused(s, pending, state, run);
    refused(block(10, 20, 0, 0));
    refused(block(20, 30, 0, 1));
    s.octaveTimeWeighting = SlmLibrary::TWeight::F;
    orv::AudioBlock beyond = block(10, 20, 0, 2);
    beyond.audio.append(source_, 44 + 400 * kPeriod * 2, kPeriod);  // past the end of the file
    beyond.marks.push_back(0);
    beyond.periods.push_back(beyond.periods.back());
    orv::BlockWorker worker(s, pending, state, run);
    worker(beyond);
    orv::AudioBlock missing = block(20, 30, 0, 3);  // its file went after the cursor read it
    auto gone = std::make_shared<orv::WaveSource>(*source_);
    gone->name = "gone.wav";
    gone->path = dir_ / "gone.wav";
    missing.audio = {};
    missing.audio.append(gone, 44, 10 * kPeriod);
    worker(missing);
    worker(block(30, 40, 0, 4));
    pending.flushAll();
    writer.close();
    const std::string lost = " not analysed - its results are lost\r\n";
    EXPECT_EQ(printed,
              "\r\nUnable to configure filters - impulse time weighting is not supported\r\n"
              "Error Allocating Memory\r\nERR: Audio block ending 17/09/2020 08:00:02.0" +
                  lost +
                  "Error Allocating Memory\r\nERR: Audio block ending 17/09/2020 08:00:03.0" +
                  lost + "ERR: Unable to read a.wav : unexpected end of file\r\n" +
                  "ERR: Audio block ending 17/09/2020 08:00:02.0" + lost +
                  "ERR: Unable to read gone.wav : " + platform::errorText(ENOENT) + "\r\n" +
                  "ERR: Audio block ending 17/09/2020 08:00:03.0" + lost);
    EXPECT_TRUE(run.lost());
    const std::vector<std::string> names = listNames(dir_.path());
    ASSERT_EQ(names.size(), 13U);  // the wave file and the 12 band files
    for (const std::string& name : names) {
        if (name == "a.wav") continue;
        const std::string rows = readFile(dir_ / name);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1) << name;
        EXPECT_EQ(rows.rfind("\"17/09/2020\",\"08:00:40\",", 0), 0U) << name;
    }
}

}  // namespace
