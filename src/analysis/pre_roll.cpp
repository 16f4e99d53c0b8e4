#include "analysis/pre_roll.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace orv {
namespace {

constexpr std::size_t kMinLag = 2 * 48000;  // long enough that repeated noise keeps its spectrum
constexpr std::size_t kMaxLag = 3 * 48000;
constexpr std::size_t kWindow = 12000;  // the 0.25 s whose repetition is compared
constexpr std::size_t kCoarse = 16;     // the coarse search runs on means of 16 samples
constexpr std::size_t kCandidates = 8;  // coarse lags refined at the full rate
static_assert(kExtendSearchSamples == kMaxLag + kWindow);

// Normalised correlation of v[0, w) with v[lag, lag + w).
double similarity(const float* v, std::size_t lag, std::size_t w) {
    double xy = 0.0;
    double xx = 0.0;
    double yy = 0.0;
    for (std::size_t i = 0; i < w; ++i) {
        const double a = v[i];
        const double b = v[i + lag];
        xy += a * b;
        xx += a * a;
        yy += b * b;
    }
    return xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
}

// The lag in [kMinLag, kMaxLag) over which x repeats itself best: the best lags of the means
// of 16 samples (which hold everything below 1.5 kHz), each refined at the full rate within
// one coarse step either way, which also aligns every tone above 1.5 kHz (a period of at
// most 32 samples).
std::size_t bestPeriod(const float* x) {
    std::vector<float> coarse(kExtendSearchSamples / kCoarse);
    for (std::size_t k = 0; k < coarse.size(); ++k) {
        float sum = 0.0F;
        for (std::size_t q = 0; q < kCoarse; ++q) sum += x[k * kCoarse + q];
        coarse[k] = sum / static_cast<float>(kCoarse);
    }
    std::vector<std::pair<double, std::size_t>> lags;
    for (std::size_t lag = kMinLag / kCoarse; lag < kMaxLag / kCoarse; ++lag) {
        lags.emplace_back(similarity(coarse.data(), lag, kWindow / kCoarse), lag * kCoarse);
    }
    std::partial_sort(lags.begin(), lags.begin() + kCandidates, lags.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    std::size_t best = kMinLag;
    double bestSimilarity = -2.0;
    for (std::size_t c = 0; c < kCandidates; ++c) {
        const std::size_t from = std::max(kMinLag, lags[c].second - kCoarse);
        const std::size_t to = std::min(kMaxLag - 1, lags[c].second + kCoarse);
        for (std::size_t lag = from; lag <= to; ++lag) {
            const double s = similarity(x, lag, kWindow);
            if (s > bestSimilarity) {
                bestSimilarity = s;
                best = lag;
            }
        }
    }
    return best;
}

}  // namespace

void extendBackwards(const float* x, std::size_t n, std::size_t count, float* out) {
    if (n >= kExtendSearchSamples) {
        const std::size_t period = bestPeriod(x);
        // The last sample made is x[period - 1], which x[0] follows as x[period] would.
        for (std::size_t j = 0; j < count; ++j) {
            out[j] = x[period - 1 - (count - 1 - j) % period];
        }
        return;
    }
    // Mirrored, and mirrored again at the end of a short x.
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t i = (count - 1 - j) % (2 * n);
        out[j] = x[i < n ? i : 2 * n - 1 - i];
    }
}

}  // namespace orv
