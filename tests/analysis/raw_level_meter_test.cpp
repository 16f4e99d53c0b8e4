// The raw-level meter of the hourly raw level files against the levels of its previous,
// sample-by-sample implementation, whatever the lengths of the calls it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/raw_level_meter.h"

namespace {

constexpr std::size_t kRate = 48000;

// 20 s: noise whose level jumps every half second over +-20 dB, a strong 40 Hz hum, a 5 kHz
// tone from 6 to 9 s and, from 14 s, two seconds 60 dB quieter (the hum's rounding noise
// against the A weighting's 35 dB at 40 Hz).
std::vector<float> testSignal() {
    std::vector<float> x(20 * kRate);
    std::uint32_t seed = 12345;
    double gain = 100.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        seed = seed * 1664525U + 1013904223U;
        const double random = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
        if (i % (kRate / 2) == 0) gain = 100.0 * std::pow(10.0, 2.0 * random);
        const double t = static_cast<double>(i) / kRate;
        double v = gain * random + 3000.0 * std::sin(2.0 * 3.141592653589793 * 40.0 * t);
        if (t >= 6.0 && t < 9.0) v += 50.0 * std::sin(2.0 * 3.141592653589793 * 5000.0 * t);
        if (t >= 14.0 && t < 16.0) v *= 1e-3;
        x[i] = static_cast<float>(v);
    }
    return x;
}

// Period, then the A and C F-weighted levels at its end and its A and C Leq (dB re the
// signal's units), as the sample-by-sample meter measured them.
struct Reference {
    std::size_t period;
    double splA, splC, leqA, leqC;
};
const Reference kReference[] = {
    {0, 32.720, 64.340, 33.844, 64.147},    {1, 32.310, 64.420, 32.007, 64.550},
    {8, 33.056, 64.485, 33.141, 64.553},    {16, 33.706, 64.484, 32.554, 64.550},
    {24, 36.586, 64.488, 36.633, 64.551},   {32, 34.568, 64.486, 32.543, 64.551},
    {40, 32.035, 64.484, 32.101, 64.549},   {48, 40.805, 64.496, 40.952, 64.562},
    {56, 32.524, 64.484, 32.072, 64.550},   {64, 40.071, 64.488, 40.191, 64.551},
    {72, 35.133, 64.485, 34.923, 64.550},   {80, 36.263, 64.488, 36.065, 64.554},
    {88, 35.382, 64.487, 35.411, 64.554},   {96, 38.862, 64.490, 35.577, 64.551},
    {104, 38.250, 64.487, 38.261, 64.550},  {112, 33.149, 64.483, 33.161, 64.547},
    {120, 33.277, 64.484, 33.552, 64.550},  {128, 44.829, 64.513, 45.036, 64.566},
    {136, 32.420, 64.484, 32.204, 64.548},  {144, 15.410, 47.217, -27.976, 4.550},
    {152, -12.057, 19.559, -27.421, 4.550}, {160, 32.211, 61.674, 34.899, 64.220},
    {168, 37.103, 64.485, 37.232, 64.556},  {176, 34.620, 64.485, 35.101, 64.552},
    {184, 32.231, 64.485, 32.211, 64.551},  {192, 33.920, 64.485, 34.080, 64.553},
};

// Primed from the first seconds, then metered in calls of many periods (run side by side
// in lanes), of a few periods and of one, or (apart) in stretches each metered from rest by a
// meter of its own and joined up in order: every level within 0.005 dB of the reference, on
// the widest lanes this processor has and on four.
TEST(RawLevelMeter, LevelsOfTheSampleBySampleMeterWhateverTheCalls) {
    const std::vector<float> x = testSignal();
    const std::size_t periods = x.size() / orv::kPeriodSamples;
    struct Cut {
        std::vector<std::size_t> calls;
        bool apart;
    };
    const std::vector<Cut> cuts = {
        {{periods}, false},         {{100, 7, 93}, false},
        {{41, 40, 3, 116}, false},  {std::vector<std::size_t>(periods, 1), false},
        {{5, 100, 3, 1, 91}, true}, {{30, 81, 89}, true}};
    for (const auto lanes : {orv::RawLevelMeter::Lanes::Widest, orv::RawLevelMeter::Lanes::Four})
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(testing::Message()
                         << cut.calls.size() << " calls, the first of " << cut.calls[0]
                         << (cut.apart ? ", apart" : "")
                         << (lanes == orv::RawLevelMeter::Lanes::Four ? ", four lanes" : ""));
            orv::RawLevelMeter meter(lanes);
            meter.startAsIfRunning(x.data(), x.size());
            std::vector<orv::RawPeriodPowers> powers;
            std::size_t done = 0;
            for (const std::size_t n : cut.calls) {
                const float* at = x.data() + done * orv::kPeriodSamples;
                if (cut.apart && done != 0) {
                    orv::RawLevelMeter part(lanes);
                    std::vector<orv::RawPeriodSums> sums;
                    part.meter(at, n, true, sums);
                    meter.join(sums.data(), sums.size(), powers);
                } else {
                    meter.process(at, n, powers);
                }
                done += n;
            }
            ASSERT_EQ(powers.size(), periods);
            for (const Reference& r : kReference) {
                const orv::RawPeriodLevels l = orv::rawPeriodLevels(powers[r.period]);
                EXPECT_NEAR(l.splA, r.splA, 0.005) << "period " << r.period;
                EXPECT_NEAR(l.splC, r.splC, 0.005) << "period " << r.period;
                EXPECT_NEAR(l.leqA, r.leqA, 0.005) << "period " << r.period;
                EXPECT_NEAR(l.leqC, r.leqC, 0.005) << "period " << r.period;
            }
        }
}

// 16-bit samples with a gain per period (two gain ranges taking turns) meter to the same sums,
// bit for bit, as the floats that conditioning makes of them, from rest and running on.
TEST(RawLevelMeter, SixteenBitSamplesMeterAsTheirConditionedFloats) {
    const std::vector<float> signal = testSignal();
    const std::size_t periods = signal.size() / orv::kPeriodSamples;
    std::vector<std::int16_t> raw(signal.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<std::int16_t>(std::clamp(signal[i] * 8.0F, -32768.0F, 32767.0F));
    }
    std::vector<float> gains(periods), x(raw.size());
    for (std::size_t k = 0; k < periods; ++k) {
        gains[k] = k % 7 < 3 ? 0.0316F : 0.0316F * 31.6F;
        for (std::size_t i = k * orv::kPeriodSamples; i < (k + 1) * orv::kPeriodSamples; ++i) {
            x[i] = static_cast<float>(raw[i]) * gains[k];
        }
    }
    for (const auto lanes : {orv::RawLevelMeter::Lanes::Widest, orv::RawLevelMeter::Lanes::Four})
        for (const std::size_t from : {std::size_t{0}, std::size_t{3}, std::size_t{17}}) {
            orv::RawLevelMeter a(lanes), b(lanes);
            std::vector<orv::RawPeriodSums> fromFloats, fromRaw;
            const std::size_t at = from * orv::kPeriodSamples;
            a.meter(x.data() + at, periods - from, from != 0, fromFloats);
            b.meter(raw.data() + at, gains.data() + from, periods - from, from != 0, fromRaw);
            ASSERT_EQ(fromRaw.size(), periods - from);
            for (std::size_t k = 0; k < fromRaw.size(); ++k) {
                ASSERT_EQ(fromRaw[k].energyA, fromFloats[k].energyA) << k;
                ASSERT_EQ(fromRaw[k].energyC, fromFloats[k].energyC) << k;
                ASSERT_EQ(fromRaw[k].weightedA, fromFloats[k].weightedA) << k;
                ASSERT_EQ(fromRaw[k].weightedC, fromFloats[k].weightedC) << k;
                ASSERT_EQ(fromRaw[k].startsStretch, fromFloats[k].startsStretch) << k;
            }
        }
}

}  // namespace
