// The options of one run. Written at start-up and while the command line is parsed,
// read-only afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/aux_filter_type.h"

namespace orv {

// Where a filter option is enabled: AcceptedFilterFrequencies[j] is the nominal centre of
// the third-octave band that runs from BandEdges[j] to BandEdges[j + 1].
inline constexpr std::size_t kAcceptedFilterFrequencyCount = 30;
extern const std::int32_t kAcceptedFilterFrequencies[kAcceptedFilterFrequencyCount];
// Band edges 10^(1.35 + k/10) Hz, k = 0..30, as single-precision values.
float bandEdge(std::size_t k);

struct ProcessingSettings {
    std::uint32_t statsIntervalMin = 0;  // minutes; 0 stands for 60
    std::uint32_t leqInterval = 0;       // seconds; 0 stands for 60; kLeqOff = no short Leq
    std::uint32_t generalWeighting = 0;  // frequency weighting code
    std::uint32_t octaveFreqWeighting = 0;
    std::uint32_t octaveTimeWeighting = 0;
    std::uint32_t octaveBandCount = 0;  // 0 off, 12 or 36
    std::uint32_t auxFreqWeighting = 0;
    std::uint32_t auxTimeWeighting = 0;
    AuxFilterType auxFilterType = AuxFilterType::None;
    float auxFreq1 = 0.0F;  // Hz
    float auxFreq2 = 0.0F;  // Hz
    std::uint32_t auxBand1 = 0;
    std::uint32_t auxBand2 = 0;
    bool rawLevelCsv = false;             // hourly raw level files from the audio (-csv)
    bool binMode = false;                 // per-session sub-directories (-bin)
    std::uint32_t triggeredHandling = 0;  // 0 Split, 1 Continual
    std::string outputDir;                // absolute, ends with the path separator
    bool outputDirValid = false;
    std::vector<float> percentiles;  // ascending
    std::string pipeName;            // empty: no progress pipe
    bool needWaveFiles = false;      // an option analyses the audio
    bool recursiveSearch = false;

    static constexpr std::uint32_t kLeqOff = 99;

    std::uint32_t percentileCount() const { return static_cast<std::uint32_t>(percentiles.size()); }
    bool leqOn() const { return leqInterval != kLeqOff; }
};

}  // namespace orv
