// A block analysed as pieces, each with pre-roll of the audio before it, and their statistics
// merged: the block's readings, for every band of both banks and the filtered channel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "level_library/slm.h"
#include "signals.h"

namespace SlmLibrary {
namespace {

using level_library_test::feed;
using level_library_test::kFs;

// Pink noise whose level jumps at random within +-15 dB every quarter second.
std::vector<float> fluctuatingNoise(std::size_t n) {
    std::vector<float> x = level_library_test::pinkNoise(n, 77);
    std::uint32_t seed = 5;
    float gain = 1.0F;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 12000 == 0) {
            seed = seed * 1664525U + 1013904223U;
            gain = static_cast<float>(
                1000.0 * std::pow(10.0, 1.5 * static_cast<double>(seed >> 8) / 16777216.0 - 0.75));
        }
        x[i] *= gain;
    }
    return x;
}

struct MeterSetUp {
    bool third;
    unsigned tw;
    unsigned fw;
    double preRollSeconds;
};

// A meter of the whole bank and the filtered channel, given `preRoll` samples of the audio
// before x[from], then x[from .. from + n - 1].
Slm analyse(const MeterSetUp& s, const std::vector<float>& x, std::size_t from, std::size_t n) {
    Slm slm(kFs, 1, 48000);
    if (s.third) {
        slm.initThirdOct(s.tw, s.fw, 0, 35, kFs, 0);
    } else {
        slm.initFullOct(s.tw, s.fw, 0, 11, kFs, 0);
    }
    const float corners[2] = {500.0F, 2000.0F};
    slm.initAuxCh(kBandPass, corners, s.tw, FWeight::C, kFs);
    slm.resetAll();
    const auto preRoll = static_cast<std::size_t>(s.preRollSeconds * kFs);
    slm.preRoll(x.data() + from - preRoll, preRoll);
    feed(slm, x.data() + from, n);
    return slm;
}

// Channels of a meter: bank bands, then the filtered channel.
std::vector<ChannelStatistics> channels(const Slm& slm) {
    std::vector<ChannelStatistics> out;
    for (unsigned b = slm.firstBand(); b <= slm.lastBand(); ++b) out.push_back(slm.statistics(b));
    out.push_back(slm.auxStatistics());
    return out;
}

const std::vector<float> kPercents = {1.0F, 10.0F, 50.0F, 90.0F, 99.0F};

struct Readings {
    float leq = 0, lmin = 0, lmax = 0, lpeak = 0;
    float levels[5] = {};
    std::uint64_t count = 0;
    double seconds = 0;
};

// Every reading bit for bit.
bool same(const Readings& a, const Readings& b) {
    auto bits = [](const auto& u, const auto& v) { return std::memcmp(&u, &v, sizeof u) == 0; };
    return bits(a.leq, b.leq) && bits(a.lmin, b.lmin) && bits(a.lmax, b.lmax) &&
           bits(a.lpeak, b.lpeak) && bits(a.levels, b.levels) && a.count == b.count &&
           bits(a.seconds, b.seconds);
}

Readings read(const ChannelStatistics& c) {
    Readings r;
    c.read(kPercents, &r.leq, &r.lmin, &r.lmax, r.levels, &r.lpeak, &r.count, &r.seconds);
    return r;
}

// 30 s of fluctuating noise read as one analysis and as three pieces of 10 s merged, each
// analysis with the pre-roll a block needs (3 s with F and N: the longest warm-up is 2.6 s;
// 8 s with S, whose average remembers longer): within 0.05 dB in every band and statistic
// (measured: 0.001 dB; with 2 s of pre-roll Ln of the lowest bands is off by 0.2 dB).
TEST(StatisticsMerge, PiecesWithPreRollReadAsTheWholeBlock) {
    const std::size_t second = 48000;
    const std::vector<float> x = fluctuatingNoise(45 * second);
    const std::size_t start = 15 * second, piece = 10 * second;
    for (const MeterSetUp& s : {MeterSetUp{true, TWeight::F, FWeight::Z, 3.0},
                                MeterSetUp{true, TWeight::S, FWeight::A, 8.0},
                                MeterSetUp{false, TWeight::F, FWeight::A, 3.0},
                                MeterSetUp{false, TWeight::S, FWeight::Z, 8.0},
                                MeterSetUp{true, TWeight::N, FWeight::A, 3.0}}) {
        SCOPED_TRACE(testing::Message()
                     << (s.third ? "1/3" : "1/1") << " octaves, " << TWeight::shortName(s.tw)
                     << ", " << FWeight::shortName(s.fw));
        const std::vector<ChannelStatistics> whole = channels(analyse(s, x, start, 3 * piece));
        std::vector<ChannelStatistics> merged(whole.size());
        for (std::size_t p = 0; p < 3; ++p) {
            const std::vector<ChannelStatistics> part =
                channels(analyse(s, x, start + p * piece, piece));
            for (std::size_t c = 0; c < merged.size(); ++c) merged[c].merge(part[c]);
        }
        for (std::size_t c = 0; c < whole.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "channel " << c);
            const Readings w = read(whole[c]);
            const Readings m = read(merged[c]);
            EXPECT_NEAR(m.leq, w.leq, 0.05);
            EXPECT_NEAR(m.lmin, w.lmin, 0.05);
            EXPECT_NEAR(m.lmax, w.lmax, 0.05);
            EXPECT_NEAR(m.lpeak, w.lpeak, 0.05);
            for (std::size_t i = 0; i < kPercents.size(); ++i) {
                EXPECT_NEAR(m.levels[i], w.levels[i], 0.05) << "L" << kPercents[i];
            }
            EXPECT_EQ(m.count, w.count);
            EXPECT_DOUBLE_EQ(m.seconds, w.seconds);
        }
    }
}

// One piece merged into nothing reads as its meter, bit for bit; merging does not depend on
// how the pieces are grouped (only the energy is a floating-point sum); statistics of
// another rate are refused.
TEST(StatisticsMerge, OnePieceReadsAsItsMeterAndGroupingChangesNothing) {
    const std::size_t second = 48000;
    const std::vector<float> x = fluctuatingNoise(12 * second);
    const MeterSetUp s{false, TWeight::F, FWeight::A, 4.0};
    std::vector<Slm> meters;
    for (std::size_t p = 0; p < 3; ++p)
        meters.push_back(analyse(s, x, (4 + 2 * p) * second, 2 * second));
    Slm& first = meters[0];
    first.setPercentiles(kPercents);
    for (unsigned b = 0; b <= 12; ++b) {
        Readings direct;
        if (b < 12) {
            first.getStatistics(b, &direct.leq, &direct.lmin, &direct.lmax, direct.levels,
                                &direct.lpeak, &direct.count, &direct.seconds);
        } else {
            first.getAuxStatistics(&direct.leq, &direct.lmin, &direct.lmax, direct.levels,
                                   &direct.lpeak, &direct.count, &direct.seconds);
        }
        ChannelStatistics one;
        one.merge(b < 12 ? first.statistics(b) : first.auxStatistics());
        const Readings merged = read(one);
        EXPECT_TRUE(same(merged, direct)) << "band " << b;

        const auto at = [&](std::size_t p) {
            return b < 12 ? meters[p].statistics(b) : meters[p].auxStatistics();
        };
        ChannelStatistics left = at(0), right = at(1), rightFirst = at(2);
        left.merge(at(1));
        left.merge(at(2));  // (a + b) + c
        right.merge(at(2));
        ChannelStatistics all = at(0);
        all.merge(right);  // a + (b + c)
        rightFirst.merge(at(0));
        rightFirst.merge(at(1));  // (c + a) + b
        for (const ChannelStatistics* other : {&all, &rightFirst}) {
            Readings r1 = read(left), r2 = read(*other);
            EXPECT_NEAR(r1.leq, r2.leq, 1e-5) << "band " << b;
            r1.leq = r2.leq = 0.0F;
            EXPECT_TRUE(same(r1, r2)) << "band " << b;
        }
    }
    Slm third(kFs, 1, 48000);
    third.initThirdOct(TWeight::F, FWeight::A, 0, 35, kFs, 0);
    ChannelStatistics band = first.statistics(0);                           // 1500 Hz
    EXPECT_THROW(band.merge(third.statistics(35)), std::invalid_argument);  // 48000 Hz
}

}  // namespace
}  // namespace SlmLibrary
