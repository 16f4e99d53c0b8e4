// The 100 ms levels of a stretch of conditioned audio, as the logger measures them for its
// level files: the signal A- and C-weighted, squared and F-time-weighted; for each period of
// 4800 samples the time-weighted power at its last sample and the energy of the period.
// Used for the hourly raw level files (-csv) and by the demo generator for its level files.
#pragma once

#include <cstddef>
#include <vector>

#include "input/wave_file.h"
#include "level_library/fweight.h"
#include "level_library/tweight.h"

namespace orv {

// One 100 ms period, in the squared units of the conditioned signal.
struct RawPeriodPowers {
    double energyA = 0.0;  // sum of the period's squared A-weighted samples
    double energyC = 0.0;
    float endA = 0.0F;  // F-time-weighted power at the period's last sample
    float endC = 0.0F;
};

// A period's levels in dB as the hourly raw level files give them: the time-weighted level at
// the period's end, and the period's Leq from its energy x (1 / 4800) in single precision.
struct RawPeriodLevels {
    float splA = 0.0F;
    float splC = 0.0F;
    float leqA = 0.0F;
    float leqC = 0.0F;
};
RawPeriodLevels rawPeriodLevels(const RawPeriodPowers& p);

// A meter with its own state: each call runs on from where the last one ended, so
// consecutive calls meter one continuous stretch of audio.
class RawLevelMeter {
public:
    // The weightings start from silence.
    RawLevelMeter();

    // Starts afresh as if the audio had been going on before `x`: its first seconds (at most
    // two), played backwards, run through the frequency weighting, and the time weightings
    // start from their mean square and run over the last of them. So the first periods after
    // it read no start-up dip.
    void startAsIfRunning(const float* x, std::size_t n);
    // Meters `periods` whole periods of samples and appends one entry per period to `out`.
    void process(const float* x, std::size_t periods, std::vector<RawPeriodPowers>& out);

private:
    SlmLibrary::FWeight weighting_;
    SlmLibrary::TWeight timeA_;
    SlmLibrary::TWeight timeC_;
    std::vector<float> a_, c_;  // squared A- and C-weighted signals
};

}  // namespace orv
