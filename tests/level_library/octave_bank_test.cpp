// The octave and third-octave banks against IEC 61260-1 class 1 (reference/), measured on the
// implemented multirate bank with sine tones, and the band levels the meter reads from them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "level_library/octave_filter.h"
#include "level_library/slm.h"
#include "reference_csv.h"
#include "signals.h"

namespace SlmLibrary {
namespace {

using level_library_test::feed;
using level_library_test::kFs;
using level_library_test::readBand;
using level_library_test::readReference;

// One breakpoint of the class 1 mask: omega is the frequency divided by the mid-band frequency,
// and the dB figures bound the attenuation there.
struct MaskPoint {
    double omega;
    double minDb;
    double maxDb;
    bool edge;  // the band edge: the limits of both sides apply
};

// The standard's breakpoints for b bands per octave; at the band edge both sides' limits.
std::vector<MaskPoint> maskPoints(bool third) {
    const auto t = readReference("filter_mask_iec61260_class1.csv");
    std::vector<MaskPoint> points;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const double omega = t.number(r, third ? "omega_third_octave" : "omega_octave");
        const double lo = t.number(r, "class1_min_attenuation_db");
        const double hi = t.number(r, "class1_max_attenuation_db");
        // Two consecutive rows at the same omega are the two sides of the band edge. They merge
        // into one point holding the tighter limits, the larger minimum and the smaller maximum,
        // and that point is flagged as an edge.
        if (!points.empty() && std::abs(points.back().omega - omega) < 1e-9) {
            points.back().minDb = std::max(points.back().minDb, lo);
            points.back().maxDb = std::min(points.back().maxDb, hi);
            points.back().edge = true;
        } else {
            points.push_back({omega, lo, hi, false});
        }
    }
    return points;
}

TEST(OctaveBank, EveryBandOfBothBanksIsInsideTheClass1MaskWithDecimation) {
    double worst = 1e9;
    for (const bool third : {true, false}) {
        const OctaveFilter::Bank kind =
            third ? OctaveFilter::Bank::Third : OctaveFilter::Bank::Full;
        const std::vector<MaskPoint> points = maskPoints(third);
        const OctaveFilter bank(kind);
        for (unsigned b = 0; b < OctaveFilter::bandCount(kind); ++b) {
            const double fm = OctaveFilter::midBandFrequency(kind, b);
            // The tone settles for the bank's settleSeconds at 60 dB plus 10 ms. It is then
            // measured for at least 20 ms or four periods of fm: 0.5 s at 8 Hz, but 20 ms at 1
            // kHz, where four periods last only 4 ms.
            const double settle = bank.settleSeconds(b, 60.0) + 0.01;
            const double measure = std::max(0.02, 4.0 / fm);
            for (const MaskPoint& p : points) {
                for (const double f : {fm * p.omega, fm / p.omega}) {
                    // Each breakpoint is tried above and below fm; tones at or above 0.499 of the
                    // sample rate are skipped.
                    if (f >= 0.499 * kFs || (p.omega == 1.0 && f < fm)) continue;
                    const double attenuation =
                        -OctaveFilter::toneResponseDb(kind, f, settle, measure)[b];
                    EXPECT_GE(attenuation, p.minDb)
                        << OctaveFilter::bandName(kind, b) << " at " << f << " Hz";
                    EXPECT_LE(attenuation, p.maxDb)
                        << OctaveFilter::bandName(kind, b) << " at " << f << " Hz";
                    // The smallest margin to either limit over every band and tone is recorded as
                    // the test property worst_margin_db.
                    worst = std::min({worst, attenuation - p.minDb, p.maxDb - attenuation});
                    // The library's own table of limits agrees with the reference figures.
                    if (p.edge) continue;
                    // Edge points are skipped before this check, because their merged limits come
                    // from two rows and match neither side of the library table alone.
                    const OctaveFilter::Limits lim = OctaveFilter::class1Limits(kind, f / fm);
                    EXPECT_NEAR(lim.minAttenuationDb, p.minDb, 0.01);  // omega rounded in the table
                    // The upper limit is compared only where the reference gives a finite value.
                    if (std::isfinite(p.maxDb)) {
                        EXPECT_NEAR(lim.maxAttenuationDb, p.maxDb, 0.01);
                    }
                }
            }
        }
    }
    ::testing::Test::RecordProperty("worst_margin_db", std::to_string(worst));
}

// Third-octave band b lies at 1000·10^((b−22)/10) Hz, so band 0 is 6.30957 Hz and band 35 is
// 19952.62 Hz. Octave band b lies at 1000·10^(3(b−7)/10) Hz, so band 0 is 7.943 Hz. Index 36 lies
// past the last third-octave band and is named "?".
TEST(OctaveBank, MidBandFrequenciesAreBase10AndNamedLowToHigh) {
    EXPECT_NEAR(OctaveFilter::midBandFrequency(OctaveFilter::Bank::Third, 0), 6.30957, 1e-4);
    EXPECT_NEAR(OctaveFilter::midBandFrequency(OctaveFilter::Bank::Third, 22), 1000.0, 1e-9);
    EXPECT_NEAR(OctaveFilter::midBandFrequency(OctaveFilter::Bank::Third, 35), 19952.62, 1e-2);
    EXPECT_NEAR(OctaveFilter::midBandFrequency(OctaveFilter::Bank::Full, 0), 7.943282, 1e-5);
    EXPECT_NEAR(OctaveFilter::midBandFrequency(OctaveFilter::Bank::Full, 11), 15848.93, 1e-2);
    EXPECT_STREQ(OctaveFilter::getThirdName(22), "1kHz");
    EXPECT_STREQ(OctaveFilter::getFullName(0), "8Hz");
    EXPECT_STREQ(OctaveFilter::getThirdName(36), "?");
}

// A tone at a band's mid frequency reads its own level in that band.
TEST(BandLevels, ASineAtMidBandReadsItsLevelInEveryBandOfBothBanks) {
    for (const bool third : {true, false}) {
        const OctaveFilter::Bank kind =
            third ? OctaveFilter::Bank::Third : OctaveFilter::Bank::Full;
        for (unsigned b = 0; b < OctaveFilter::bandCount(kind); ++b) {
            const double fm = OctaveFilter::midBandFrequency(kind, b);
            Slm slm = level_library_test::bandMeter(third, TWeight::F, b, b);
            // The pre-roll covers the band's settling time, rounded up to a multiple of 32
            // samples.
            const auto preRoll =
                static_cast<std::size_t>(std::ceil(slm.settlingSeconds(b) * kFs / 32.0)) * 32;
            // The measurement spans ceil(4·fm) whole cycles, at least 4 s, rounded to a multiple
            // of 32 samples. At 6.30957 Hz that is 26 cycles, about 4.12 s.
            const auto measure =
                static_cast<std::size_t>(std::lround(std::ceil(4.0 * fm) / fm * kFs / 32.0)) * 32;
            const std::vector<float> x = level_library_test::sine(fm, 2.0, preRoll + measure);
            slm.preRoll(x.data(), preRoll);
            feed(slm, x.data() + preRoll, measure);
            // A sine of amplitude 2 has an RMS of √2, so its level is about 3.01 dB; the band must
            // read this within 0.1 dB.
            EXPECT_NEAR(readBand(slm, b).leq, 20.0 * std::log10(2.0 / std::sqrt(2.0)), 0.1)
                << OctaveFilter::bandName(kind, b);
        }
    }
}

// The band powers of broadband noise add up to the power of the noise.
TEST(BandLevels, BandPowersOfWhiteAndPinkNoiseSumToTheBroadbandPower) {
    const std::size_t n = 30 * 48000;
    for (const bool pink : {false, true}) {
        std::vector<float> x =
            pink ? level_library_test::pinkNoise(n, 99) : level_library_test::whiteNoise(n, 7);
        // The noise is band-limited to 12 Hz–18 kHz, so its power lies within the range the banks
        // cover.
        level_library_test::bandLimit(x, 12.0, 18000.0);
        const double broadband = level_library_test::meanSquareDb(x, 4 * 48000);
        for (const bool third : {false, true}) {
            // Index 35 is the last third-octave band and index 11 the last octave band.
            const unsigned last = third ? 35 : 11;
            Slm slm = level_library_test::bandMeter(third, TWeight::F, 0, last);
            slm.preRoll(x.data(), 4 * 48000);
            feed(slm, x.data() + 4 * 48000, n - 4 * 48000);
            double sum = 0.0;
            // Each band's Leq is turned back into power, 10^(L/10). The sum is compared in dB with
            // the broadband mean square of the same samples after the 4 s pre-roll.
            for (unsigned b = 0; b <= last; ++b) sum += std::pow(10.0, readBand(slm, b).leq / 10.0);
            EXPECT_NEAR(10.0 * std::log10(sum), broadband, 0.3)
                << (pink ? "pink" : "white") << (third ? " third octaves" : " octaves");
        }
    }
}

}  // namespace
}  // namespace SlmLibrary
