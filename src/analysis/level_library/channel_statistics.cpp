/*
 * Merges and reads one channel's statistics. merge folds the energy, sample count, extremes, peak
 * and level histogram of another stretch into this value, and read turns the held state into
 * decibel readings through Dsp::powerToDb.
 */
#include "level_library/channel_statistics.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "level_library/dsp.h"

namespace SlmLibrary {

ChannelStatistics::ChannelStatistics(double rate, double energy, std::uint64_t samples,
                                     bool hasExtremes, double minPower, double maxPower, float peak,
                                     LevelHistogram histogram)
    : rate_(rate),
      energy_(energy),
      samples_(samples),
      hasExtremes_(hasExtremes),
      minPower_(minPower),
      maxPower_(maxPower),
      peak_(peak),
      histogram_(std::move(histogram)) {}

void ChannelStatistics::merge(const ChannelStatistics& other) {
    // A rate of 0 marks a value with no audio. Merging such a value changes nothing, and merging
    // into one copies the other whole, so a single merge into an empty value reads bit for bit
    // like its source.
    if (other.rate_ == 0.0) return;
    if (rate_ == 0.0) {
        *this = other;
        return;
    }
    if (other.rate_ != rate_ || !histogram_.sameClasses(other.histogram_)) {
        throw std::invalid_argument("statistics of channels at different rates do not merge");
    }
    energy_ += other.energy_;
    samples_ += other.samples_;
    // Extremes are taken from the other value only when it has them; when this value has none yet,
    // the other's replace the defaults instead of being compared with them.
    if (other.hasExtremes_) {
        minPower_ = hasExtremes_ ? std::min(minPower_, other.minPower_) : other.minPower_;
        maxPower_ = hasExtremes_ ? std::max(maxPower_, other.maxPower_) : other.maxPower_;
        hasExtremes_ = true;
    }
    peak_ = std::max(peak_, other.peak_);
    histogram_.merge(other.histogram_);
}

void ChannelStatistics::read(const std::vector<float>& percents, float* leq, float* lmin,
                             float* lmax, float* levels, float* lpeak, std::uint64_t* levelCount,
                             double* seconds) const {
    // With no samples the mean is NaN, which powerToDb reads as 0 dB, the same reading as unset
    // extremes.
    if (leq != nullptr) {
        *leq = Dsp::powerToDb(samples_ == 0 ? std::numeric_limits<double>::quiet_NaN()
                                            : energy_ / static_cast<double>(samples_));
    }
    if (lmin != nullptr) *lmin = hasExtremes_ ? Dsp::powerToDb(minPower_) : 0.0F;
    if (lmax != nullptr) *lmax = hasExtremes_ ? Dsp::powerToDb(maxPower_) : 0.0F;
    if (levels != nullptr) histogram_.exceedanceLevels(percents.data(), percents.size(), levels);
    if (lpeak != nullptr) {
        // The peak is a magnitude, so it is squared to a power first: a peak of 2 gives power 4,
        // about 6.02 dB.
        const double p = peak_;
        *lpeak = Dsp::powerToDb(p * p);
    }
    if (levelCount != nullptr) *levelCount = histogram_.count();
    // For example, 96000 samples at 48000 Hz read as 2 seconds.
    if (seconds != nullptr) *seconds = rate_ > 0.0 ? static_cast<double>(samples_) / rate_ : 0.0;
}

}  // namespace SlmLibrary
