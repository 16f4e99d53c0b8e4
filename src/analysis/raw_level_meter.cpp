#include "analysis/raw_level_meter.h"

#include <algorithm>

#include "level_library/dsp.h"

namespace orv {
namespace {

// A stretch's start is primed with its first seconds played backwards.
constexpr std::size_t kPrimeSamples = 2 * kWaveSampleRate;

void square(std::vector<float>& v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) v[i] *= v[i];
}

}  // namespace

RawPeriodLevels rawPeriodLevels(const RawPeriodPowers& p) {
    const float perSample = 1.0F / static_cast<float>(kPeriodSamples);
    RawPeriodLevels l;
    l.splA = SlmLibrary::Dsp::powerToDb(p.endA);
    l.splC = SlmLibrary::Dsp::powerToDb(p.endC);
    l.leqA = SlmLibrary::Dsp::powerToDb(static_cast<float>(p.energyA) * perSample);
    l.leqC = SlmLibrary::Dsp::powerToDb(static_cast<float>(p.energyC) * perSample);
    return l;
}

RawLevelMeter::RawLevelMeter()
    : weighting_(kWaveSampleRate),
      timeA_(SlmLibrary::TWeight::F, kWaveSampleRate, kWaveSampleRate),
      timeC_(SlmLibrary::TWeight::F, kWaveSampleRate, kWaveSampleRate) {
    weighting_.init(SlmLibrary::FWeight::All, kWaveSampleRate);
}

void RawLevelMeter::startAsIfRunning(const float* x, std::size_t n) {
    const std::size_t m = std::min(n, kPrimeSamples);
    std::vector<float> mirror(x, x + m);
    std::reverse(mirror.begin(), mirror.end());
    std::vector<float> a(m), c(m);
    weighting_.init(SlmLibrary::FWeight::All, kWaveSampleRate);
    weighting_.ProcessAll(mirror.data(), nullptr, c.data(), a.data(), m);
    const std::size_t half = m / 2;
    double sumA = 0.0, sumC = 0.0;
    for (std::size_t i = half; i < m; ++i) {
        a[i] *= a[i];
        c[i] *= c[i];
        sumA += a[i];
        sumC += c[i];
    }
    const double count = static_cast<double>(std::max<std::size_t>(m - half, 1));
    timeA_.reset();
    timeC_.reset();
    timeA_.prime(sumA / count);
    timeC_.prime(sumC / count);
    timeA_.Process(a.data() + half, m - half);
    timeC_.Process(c.data() + half, m - half);
}

void RawLevelMeter::process(const float* x, std::size_t periods,
                            std::vector<RawPeriodPowers>& out) {
    const std::size_t n = periods * kPeriodSamples;
    if (a_.size() < n) {
        a_.resize(n);
        c_.resize(n);
    }
    weighting_.ProcessAll(x, nullptr, c_.data(), a_.data(), n);
    square(a_, n);
    square(c_, n);
    for (std::size_t k = 0; k < periods; ++k) {
        float* a = a_.data() + k * kPeriodSamples;
        float* c = c_.data() + k * kPeriodSamples;
        RawPeriodPowers p;
        for (std::size_t i = 0; i < kPeriodSamples; ++i) {
            p.energyA += a[i];
            p.energyC += c[i];
        }
        timeA_.Process(a, kPeriodSamples);
        timeC_.Process(c, kPeriodSamples);
        p.endA = a[kPeriodSamples - 1];
        p.endC = c[kPeriodSamples - 1];
        out.push_back(p);
    }
}

}  // namespace orv
