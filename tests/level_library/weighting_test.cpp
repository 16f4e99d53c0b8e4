// Frequency weighting against the IEC 61672-1 figures in reference/.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "level_library/fweight.h"
#include "reference_csv.h"
#include "signals.h"

namespace SlmLibrary {
namespace {

using level_library_test::kFs;
using level_library_test::readReference;

// Level (dB re the input tone) of a steady sine after weighting, measured over whole
// periods after the filter has settled.
struct ToneResponse {
    double z, c, a;
};

ToneResponse measureTone(double f) {
    // The first 12000 samples are left out of both sums below, so the filters' start-up transient
    // does not count in the level.
    const std::size_t settle = 12000;
    // Whole periods covering about a quarter of a second, at least one: 1000 Hz gives 250 periods,
    // and 2 Hz gives floor(0.5) = 0, raised to 1. Summing over whole periods keeps the ripple of
    // the squared sine out of the ratio.
    const double periods = std::max(1.0, std::floor(0.25 * f));
    // The period count becomes a sample count rounded to the nearest sample, so the span is whole
    // periods to within one sample.
    const auto measure = static_cast<std::size_t>(std::lround(periods * kFs / f));
    const std::vector<float> in = level_library_test::sine(f, 1.0, settle + measure);
    std::vector<float> z(in.size()), c(in.size()), a(in.size());
    FWeight w(kFs);
    w.init(FWeight::All, kFs);
    // A single call fills the Z, C and A outputs from the same input, and the test expects it to
    // return 1.
    EXPECT_EQ(w.ProcessAll(in.data(), z.data(), c.data(), a.data(), in.size()), 1);
    auto levelOf = [&](const std::vector<float>& v) {
        double sum = 0.0, ref = 0.0;
        for (std::size_t i = settle; i < v.size(); ++i) {
            sum += static_cast<double>(v[i]) * v[i];
            ref += static_cast<double>(in[i]) * in[i];
        }
        // Output energy over input energy on the same samples, so the result is a gain in dB that
        // does not depend on the tone's amplitude.
        return 10.0 * std::log10(sum / ref);
    };
    return {levelOf(z), levelOf(c), levelOf(a)};
}

TEST(FrequencyWeighting, FollowsAnalogDefinitionAndClass1LimitsAtEveryThirdOctave) {
    const auto table = readReference("weighting_iec61672_class1.csv");
    // One row for each third-octave frequency in the reference file.
    ASSERT_EQ(table.rows.size(), 34U);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const double f = table.number(r, "exact_hz");
        SCOPED_TRACE("f = " + table.text(r, "nominal_hz"));
        // Agreement with the analog values is held to 0.1 dB up to 10.5 kHz and 0.5 dB up to 16.5
        // kHz. Above that the 1e9 bound switches this check off, while the class 1 limits below
        // still apply.
        const double tolerance = f <= 10500.0 ? 0.1 : (f <= 16500.0 ? 0.5 : 1e9);
        const double upper = table.number(r, "class1_upper_db");
        const double lower = table.number(r, "class1_lower_db");
        const ToneResponse measured = measureTone(f);
        // The expected level of the digital filters at this frequency and sample rate, which the
        // measured tone must match within 0.01 dB.
        const double design[2] = {FWeight::designResponseDb(FWeight::A, f, kFs),
                                  FWeight::designResponseDb(FWeight::C, f, kFs)};
        const double got[2] = {measured.a, measured.c};
        const char* exact[2] = {"a_exact_db", "c_exact_db"};
        const char* goal[2] = {"a_nominal_db", "c_nominal_db"};
        for (int w = 0; w < 2; ++w) {
            // The processing realises the design...
            EXPECT_NEAR(got[w], design[w], 0.01) << exact[w];
            // ...which follows the analog definition...
            EXPECT_NEAR(got[w], table.number(r, exact[w]), tolerance) << exact[w];
            // Checks the analog formula against the table on its own, without any filtering, so a
            // wrong table and a wrong design cannot cancel out.
            EXPECT_NEAR(FWeight::analogResponseDb(w == 0 ? FWeight::A : FWeight::C, f),
                        table.number(r, exact[w]), 1e-3);
            // ...and stays inside the class 1 limits around the tabulated design goal.
            const double deviation = got[w] - table.number(r, goal[w]);
            EXPECT_LE(deviation, upper) << goal[w];
            EXPECT_GE(deviation, lower) << goal[w];
        }
        // The Z output must pass the tone unchanged, within 1e-4 dB.
        EXPECT_NEAR(measured.z, 0.0, 1e-4);
    }
}

TEST(FrequencyWeighting, SingleOutputsMatchProcessAllAndKeepStateBetweenCalls) {
    const std::vector<float> in = level_library_test::whiteNoise(9000, 12345, 0.5);
    FWeight all(kFs);
    all.init(FWeight::All, kFs);
    std::vector<float> c(in.size()), a(in.size());
    // The Z output is passed as null here; only the C and A outputs are used as references.
    all.ProcessAll(in.data(), nullptr, c.data(), a.data(), in.size());

    for (unsigned code : {FWeight::A, FWeight::C}) {
        FWeight single(kFs);
        single.init(code, kFs);
        std::vector<float> out(in.size());
        // Two calls of odd sizes, the second in place.
        single.Process(in.data(), out.data(), 4001);
        std::copy(in.begin() + 4001, in.end(), out.begin() + 4001);
        single.Process(out.data() + 4001, out.data() + 4001, in.size() - 4001);
        const std::vector<float>& ref = code == FWeight::A ? a : c;
        // An exact float comparison at every sample, not a tolerance.
        for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], ref[i]) << i;
    }
    // Constructed but never initialised: Process on this object must return the input unchanged.
    FWeight z(kFs);
    std::vector<float> out(in.size());
    z.Process(in.data(), out.data(), in.size());
    EXPECT_EQ(out, in);
}

}  // namespace
}  // namespace SlmLibrary
