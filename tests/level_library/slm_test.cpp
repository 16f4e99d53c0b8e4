// The meter's statistics on signals with known answers, its filtered channel, its scaling,
// and start-up without pre-roll (blocks with pre-roll: tests/analysis).
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "level_library/dsp.h"
#include "level_library/slm.h"
#include "signals.h"

namespace SlmLibrary {
namespace {

using level_library_test::feed;
using level_library_test::kFs;
using level_library_test::readAux;
using level_library_test::readBand;
using level_library_test::sine;

// Zero corners, passed where the filter type is all-pass and takes no corner frequency.
const float kNoCorners[2] = {0.0F, 0.0F};

// Amplitude ratio to decibels: sqrt(2) gives +3.01 dB and 1/sqrt(2) gives -3.01 dB.
double db(double amplitude) { return 20.0 * std::log10(amplitude); }

// Filtered channel, all-pass, Z: the statistics of the plain signal.
Slm plainMeter(unsigned tw) {
    Slm slm(kFs, 1, 48000);
    slm.initAuxCh(kAllPass, kNoCorners, tw, FWeight::Z, kFs);
    // Read back in this order as levels[0..2]: L10, L50 and L90.
    slm.setPercentiles({10.0F, 50.0F, 90.0F});
    // Every test calls resetAll after its set-up and before any samples, since pre-roll is refused
    // once samples have been added.
    slm.resetAll();
    return slm;
}

TEST(MeterStatistics, LevelStepGivesExtremesPercentilesAndEnergyMean) {
    // 1 kHz tone, 5 s at 60 dB then 5 s at 80 dB (re 1).
    std::vector<float> x = sine(1000.0, std::sqrt(2.0) * 1000.0, 10 * 48000);
    // Scaling by 10 adds 20 dB: amplitude sqrt(2)*1000 has RMS 1000 (60 dB re 1), and from 5 s on
    // RMS 10000 (80 dB).
    for (std::size_t i = 5 * 48000; i < x.size(); ++i) x[i] *= 10.0F;
    for (const unsigned tw : {TWeight::F, TWeight::S, TWeight::N}) {
        SCOPED_TRACE(TWeight::longName(tw));
        Slm slm = plainMeter(tw);
        feed(slm, x.data(), x.size());
        const level_library_test::Reading r = readAux(slm);
        // Equal times at mean squares 1e6 and 1e8 average to 5.05e7, about 77.03 dB: the energy
        // mean, not the level mean of 70 dB.
        EXPECT_NEAR(r.leq, 10.0 * std::log10((1e6 + 1e8) / 2.0), 0.01);
        EXPECT_NEAR(r.lmax, 80.0, 0.05);
        EXPECT_NEAR(r.lmin, 60.0, 0.05);
        // Each half fills 50% of the time, so L10 falls in the loud half and L90 in the quiet one;
        // L50 sits on the boundary and is not checked.
        EXPECT_NEAR(r.levels[0], 80.0, 0.1);  // L10
        EXPECT_NEAR(r.levels[2], 60.0, 0.1);  // L90
        // The peak is the crest of the loud half, amplitude 10000*sqrt(2), so 80 + 3.01 dB.
        EXPECT_NEAR(r.lpeak, 80.0 + db(std::sqrt(2.0)), 0.01);
    }
}

TEST(MeterStatistics, CWeightedPeakOfSingleCyclesIsInsideClass1) {
    // IEC 61672-1 LCpeak - LC of the steady tone: one cycle of 8 kHz 3.4 dB (+-2.0), one
    // cycle of 500 Hz 3.5 dB (+-1.0), a positive or negative half cycle of 500 Hz 2.4 dB
    // (+-1.0).
    struct Case {
        double f, cycles, sign, expected, tolerance;
    };
    // Each case gives frequency, number of cycles, sign of the burst, the expected LCpeak - LC and
    // its tolerance.
    for (const Case c : {Case{8000.0, 1.0, 1.0, 3.4, 2.0}, Case{500.0, 1.0, 1.0, 3.5, 1.0},
                         Case{500.0, 0.5, 1.0, 2.4, 1.0}, Case{500.0, 0.5, -1.0, 2.4, 1.0}}) {
        Slm slm(kFs, 1, 48000);
        slm.initAuxCh(kAllPass, kNoCorners, TWeight::F, FWeight::C, kFs);
        slm.resetAll();
        std::vector<float> x(2 * 48000, 0.0F);  // 1 s of silence, the burst, silence
        // Burst length in samples: one cycle of 8 kHz is 48000/8000 = 6 samples, half a cycle of
        // 500 Hz is 0.5*48000/500 = 48.
        const auto burst = static_cast<std::size_t>(std::lround(c.cycles * kFs / c.f));
        for (std::size_t i = 0; i < burst; ++i) {
            x[48000 + i] = static_cast<float>(
                c.sign * std::sin(2.0 * std::numbers::pi * c.f * static_cast<double>(i) / kFs));
        }
        feed(slm, x.data(), x.size());
        // The steady LC: an amplitude-1 sine has RMS level -3.01 dB, plus the C weighting's design
        // response at f.
        const double steady =
            db(1.0 / std::sqrt(2.0)) + FWeight::designResponseDb(FWeight::C, c.f, kFs);
        EXPECT_NEAR(readAux(slm).lpeak - steady, c.expected, c.tolerance)
            << c.f << " Hz x " << c.cycles;
    }
}

TEST(MeterStatistics, EmptyMeterReadsNoLevelAndUnknownChannelsAreRefused) {
    Slm slm(kFs, 1, 48000);
    slm.initThirdOct(TWeight::F, FWeight::A, 10, 20, kFs, 0);
    slm.setPercentiles({50.0F});
    slm.resetAll();
    float leq = 1.0F, lmin = 1.0F, level = 1.0F;
    // Band 10 lies in the set-up range but has no samples; the call succeeds and writes 0 to every
    // output asked for.
    EXPECT_TRUE(slm.getStatistics(10, &leq, &lmin, nullptr, &level, nullptr, nullptr, nullptr));
    EXPECT_EQ(leq, 0.0F);
    EXPECT_EQ(lmin, 0.0F);
    EXPECT_EQ(level, 0.0F);
    // Bands 9 and 21 lie outside the set-up range 10..20.
    EXPECT_FALSE(slm.getStatistics(9, &leq, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(slm.getStatistics(21, &leq, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // With no initAuxCh call, the filtered channel has no statistics.
    EXPECT_FALSE(slm.getAuxStatistics(&leq, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(slm.getShortLeq(21).empty());
    EXPECT_TRUE(slm.getAuxShortLeq().empty());
}

TEST(MeterScaling, PreConditionAppliesCalibrationAndTheMarkedRange) {
    std::vector<std::int16_t> in(3 * 4800);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<std::int16_t>(1000 - static_cast<int>(i % 7));
    const std::uint32_t marks[3] = {0, 1, 0};
    std::vector<float> out(in.size());
    Slm::preCondition(in.data(), out.data(), marks, in.size(), 8.0F, 0.5F);
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Every sample gets the calibration 0.5, and only the run marked 1 also gets the range
        // factor 8: sample 4800 is 1000 - 4800 % 7 = 995, giving 995 * 0.5 * 8 = 3980.
        const float expected = static_cast<float>(in[i]) * 0.5F * (i / 4800 == 1 ? 8.0F : 1.0F);
        ASSERT_FLOAT_EQ(out[i], expected) << i;
    }
    Slm::preCondition(in.data(), out.data(), marks, in.size(), 0.0F, 2.0F);  // no range: x 1
    EXPECT_FLOAT_EQ(out[4800], static_cast<float>(in[4800]) * 2.0F);
    // With no marks, no run gets the range factor, so with calibration 1 sample 4800 comes out
    // unchanged.
    Slm::preCondition(in.data(), out.data(), nullptr, in.size(), 8.0F, 1.0F);
    EXPECT_FLOAT_EQ(out[4800], static_cast<float>(in[4800]));
}

// Level of a steady tone in the filtered channel, dB re the tone.
double auxResponse(unsigned type, float f1, float f2, double f) {
    Slm slm(kFs, 1, 48000);
    const float corners[2] = {f1, f2};
    slm.initAuxCh(type, corners, TWeight::F, FWeight::Z, kFs);
    slm.resetAll();
    const std::vector<float> x = sine(f, 1.0, 48000 + 9600);
    // The first 9600 samples (0.2 s) go to preRoll and the next 48000 are measured.
    slm.preRoll(x.data(), 9600);
    slm.addSamples(x.data() + 9600, 48000, 4800, 0);
    // Subtracting the level of the tone itself, -3.01 dB at amplitude 1, leaves the filter's gain
    // at f.
    return readAux(slm).leq - db(1.0 / std::sqrt(2.0));
}

TEST(FilteredChannel, ButterworthCornersAndSlopes) {
    // A fourth-order Butterworth one octave beyond its corner has |H|^2 = 1/(1 + 2^8).
    const double fourthOrderOctave = -10.0 * std::log10(1.0 + 256.0);  // -24.1 dB
    // At every Butterworth corner the response reads -3.01 dB.
    EXPECT_NEAR(auxResponse(kLowPass, 1000.0F, 0.0F, 1000.0), -3.01, 0.02);
    EXPECT_NEAR(auxResponse(kLowPass, 1000.0F, 0.0F, 2000.0), fourthOrderOctave, 0.3);
    EXPECT_NEAR(auxResponse(kLowPass, 1000.0F, 0.0F, 100.0), 0.0, 0.01);
    EXPECT_NEAR(auxResponse(kHighPass, 1000.0F, 0.0F, 1000.0), -3.01, 0.02);
    EXPECT_NEAR(auxResponse(kHighPass, 1000.0F, 0.0F, 500.0), fourthOrderOctave, 0.3);
    EXPECT_NEAR(auxResponse(kHighPass, 1000.0F, 0.0F, 10000.0), 0.0, 0.01);
    EXPECT_NEAR(auxResponse(kBandPass, 500.0F, 2000.0F, 500.0), -3.01, 0.02);
    EXPECT_NEAR(auxResponse(kBandPass, 500.0F, 2000.0F, 2000.0), -3.01, 0.02);
    EXPECT_NEAR(auxResponse(kBandPass, 500.0F, 2000.0F, 1000.0), 0.0, 0.05);
    // 8 kHz is two octaves above the upper corner, well into the stopband.
    EXPECT_LT(auxResponse(kBandPass, 500.0F, 2000.0F, 8000.0), -40.0);
    EXPECT_NEAR(auxResponse(kBandStop, 500.0F, 2000.0F, 500.0), -3.01, 0.02);
    EXPECT_NEAR(auxResponse(kBandStop, 500.0F, 2000.0F, 2000.0), -3.01, 0.02);
    // 1 kHz is the geometric centre of the stop band: sqrt(500*2000) = 1000.
    EXPECT_LT(auxResponse(kBandStop, 500.0F, 2000.0F, 1000.0), -40.0);
    EXPECT_NEAR(auxResponse(kAllPass, 0.0F, 0.0F, 37.0), 0.0, 0.01);
}

TEST(MeterSetUp, RefusesBadValuesWithAReason) {
    Slm slm(kFs, 1, 48000);
    const float reversed[2] = {2000.0F, 500.0F};
    const float beyond[2] = {30000.0F, 0.0F};
    // A call counts as refused only if it throws std::invalid_argument with a message longer than
    // 10 characters; a normal return counts as not refused, and any other exception escapes and
    // fails the test.
    auto refused = [](auto&& call) {
        try {
            call();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what()).size() > 10;
        }
        return false;
    };
    EXPECT_TRUE(refused([&] { slm.initAuxCh(kBandPass, reversed, TWeight::F, FWeight::A, kFs); }));
    EXPECT_TRUE(refused([&] { slm.initAuxCh(kLowPass, beyond, TWeight::F, FWeight::A, kFs); }));
    EXPECT_TRUE(refused([&] { slm.initAuxCh(5, reversed, TWeight::F, FWeight::A, kFs); }));
    EXPECT_TRUE(refused([&] { slm.initThirdOct(TWeight::I, FWeight::A, 0, 35, kFs, 0); }));
    EXPECT_TRUE(refused([&] { slm.initThirdOct(TWeight::F, 4, 0, 35, kFs, 0); }));
    EXPECT_TRUE(refused([&] { slm.initFullOct(TWeight::F, FWeight::A, 0, 12, kFs, 0); }));
    // The octave bank at 44100 Hz is refused, as is a meter built for that rate.
    EXPECT_TRUE(refused([&] { slm.initFullOct(TWeight::F, FWeight::A, 0, 11, 44100.0, 0); }));
    EXPECT_TRUE(refused([] { Slm other(44100.0, 1, 48000); }));

    slm.initFullOct(TWeight::F, FWeight::A, 0, 11, kFs, 0);
    slm.resetAll();
    const std::vector<float> x(4800, 0.0F);
    slm.addSamples(x.data(), x.size(), 480, 0);
    // Pre-roll after samples have been added throws std::logic_error; after resetAll it is
    // accepted again.
    EXPECT_THROW(slm.preRoll(x.data(), x.size()), std::logic_error);
    slm.resetAll();
    EXPECT_NO_THROW(slm.preRoll(x.data(), x.size()));
}

// Peak-to-peak ripple (dB) of the exponentially averaged square of a steady sine.
double ownRipple(double f, unsigned tw) {
    const double tau = TWeight::timeConstant(tw);
    // For a sine, x^2 is a constant plus an equal component at 2f, and a first-order average with
    // time constant tau passes that component scaled by r. So the averaged square swings between
    // (1 - r) and (1 + r) times its mean.
    const double r = 1.0 / std::sqrt(1.0 + std::pow(2.0 * std::numbers::pi * 2.0 * f * tau, 2.0));
    // At 1 kHz with tau = 0.125 s, r is about 6.4e-4 and the ripple about 0.0055 dB, while low
    // bands ripple far more.
    return 10.0 * std::log10((1.0 + r) / (1.0 - r));
}

// First block of a recording: a steady tone switched on at the first sample, S and F, in
// every band of both banks.
TEST(MeterStartUp, ASteadyToneReadsSteadyFromTheFirstBlockInEveryBand) {
    // Both banks, each with the S and F time weightings.
    for (const auto& [third, tw] : {std::pair{true, TWeight::S},
                                    {true, TWeight::F},
                                    {false, TWeight::S},
                                    {false, TWeight::F}}) {
        const OctaveFilter::Bank kind =
            third ? OctaveFilter::Bank::Third : OctaveFilter::Bank::Full;
        for (unsigned b = 0; b < OctaveFilter::bandCount(kind); ++b) {
            const double fm = OctaveFilter::midBandFrequency(kind, b);
            Slm slm = level_library_test::bandMeter(third, tw, b, b);
            // The tone runs one second past the band's settling time, yet lmax - lmin must stay
            // within the ripple from the first sample on.
            const double seconds = slm.settlingSeconds(b) + 1.0;
            const std::vector<float> x = sine(fm, 1.0, static_cast<std::size_t>(seconds * kFs));
            feed(slm, x.data(), x.size());
            const level_library_test::Reading r = readBand(slm, b);
            EXPECT_LE(r.lmax - r.lmin, ownRipple(fm, tw) + 0.2) << OctaveFilter::bandName(kind, b);
            // An amplitude-1 sine reads -3.01 dB on average, and the maximum may sit up to half
            // the ripple above that.
            EXPECT_NEAR(r.lmax, -3.01, ownRipple(fm, tw) / 2.0 + 0.15)
                << OctaveFilter::bandName(kind, b);
            // The crest: interpolated between samples where the band lies below a quarter of its
            // rate, else the largest sample, which may be off the crest by half a sample.
            const OctaveFilter bank(kind);
            // The band's crest is judged at the rate of its filter group, not at 48 kHz.
            const double rate = bank.groups()[bank.groupOf(b)].rate;
            // Half a band above the mid frequency: 10^(0.15/3) = 2^(1/6) for third octaves,
            // 10^0.15 = 2^(1/2) for octaves.
            const double upperEdge = fm * std::pow(10.0, 0.15 / OctaveFilter::bandsPerOctave(kind));
            const double lowest =
                upperEdge <= 0.25 * rate ? -0.2 : db(std::cos(std::numbers::pi * fm / rate));
            // An amplitude-1 tone peaks at 0 dB, so no reading may exceed it by more than 0.05 dB.
            EXPECT_LE(r.lpeak, 0.05) << OctaveFilter::bandName(kind, b);
            EXPECT_GE(r.lpeak, lowest - 0.05) << OctaveFilter::bandName(kind, b);
        }
    }
}

}  // namespace
}  // namespace SlmLibrary
