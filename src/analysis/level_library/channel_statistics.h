// The statistics of one meter channel (a bank band or the filtered channel) over a stretch of
// audio, as a value that can be merged with the statistics of other stretches: a long block
// analysed in pieces (on several threads) reads as the merge of its pieces.
//
// Use:
//   ChannelStatistics block;                    // nothing yet
//   for each piece, in the order of the audio:  // each piece: an Slm with pre-roll
//       block.merge(pieceMeter.statistics(band));
//   block.read(percents, &leq, &lmin, &lmax, levels, &lpeak, &count, &seconds);
//
// State: the energy (sum of the squares of the band signal) and the number of its samples,
// the extremes of the time-weighted level (as mean squares), the largest magnitude (peak),
// and the 0.1 dB classes of the 10 ms levels with their count. Everything but the energy
// merges exactly (integer counts, maxima, minima), in any order; the energy is one
// floating-point sum, so merge the pieces in a fixed order (the order of the audio) for
// results that do not depend on how many threads analysed them. Merging the statistics of
// one stretch into an empty value gives that stretch's readings bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "level_library/level_histogram.h"

namespace SlmLibrary {

class ChannelStatistics {
public:
    // No audio: reads as Slm::getStatistics of a meter that has seen none.
    ChannelStatistics() = default;
    // The state of a channel whose samples run at `rate` Hz (see the header comment).
    ChannelStatistics(double rate, double energy, std::uint64_t samples, bool hasExtremes,
                      double minPower, double maxPower, float peak, LevelHistogram histogram);

    // Adds the statistics of another stretch of the same channel (same band, rate and
    // weightings). Throws std::invalid_argument for statistics of a channel of another rate.
    void merge(const ChannelStatistics& other);

    // The readings of Slm::getStatistics (any pointer may be null; levels receives one value
    // per entry of percents).
    void read(const std::vector<float>& percents, float* leq, float* lmin, float* lmax,
              float* levels, float* lpeak, std::uint64_t* levelCount, double* seconds) const;

    double rate() const { return rate_; }
    double energy() const { return energy_; }
    std::uint64_t samples() const { return samples_; }

private:
    double rate_ = 0.0;  // 0: no audio yet
    double energy_ = 0.0;
    std::uint64_t samples_ = 0;
    bool hasExtremes_ = false;
    double minPower_ = 0.0;
    double maxPower_ = 0.0;
    float peak_ = 0.0F;
    LevelHistogram histogram_;
};

}  // namespace SlmLibrary
