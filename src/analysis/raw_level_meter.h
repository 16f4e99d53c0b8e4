// The 100 ms levels of a stretch of conditioned audio, as the logger measures them for its
// level files: the signal A- and C-weighted, squared and F-time-weighted; for each period of
// 4800 samples the time-weighted power at its last sample and the energy of the period.
// Used for the hourly raw level files (-csv) and by the demo generator for its level files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/wave_file.h"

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

// One period as the vector lanes meter it, before the time weighting is run on over it (in
// the squared units of the weighting sections, before their gains).
struct RawPeriodSums {
    double energyA = 0.0;  // sum of the period's squared A-weighted samples
    double energyC = 0.0;
    double weightedA = 0.0;  // the squares weighted as by the time weighting, summed from
    double weightedC = 0.0;  // the start of the stretch of periods this one belongs to
    bool startsStretch = false;
};

// The F-time-weighted mean squares before their gains: what the time weighting carries on.
struct RawTimeWeighting {
    double a = 0.0;
    double c = 0.0;
};

// A meter with its own state: each call runs on from where the last one ended, so
// consecutive calls meter one continuous stretch of audio.
//
// How: both weightings as one set of sections in direct form I: the 20.6 Hz section (shared
// by A and C) and A's 107.7/737.9 Hz section in double precision, the 12194 Hz sections of
// A and C together in single precision (poles far from z = 1); each section's numerator
// divided by its leading coefficient, the product of those left to the squares. The time
// weighting is only read at a period's end, so it is kept as the period's weighted sum of
// squares. The sections run on four vector lanes (eight with AVX-512): a call of ten periods
// per lane or more as one stretch of whole periods per lane, side by side, the stretches
// after the first begun three periods early from rest (by then the 20.6 Hz poles have forgotten
// that start, below 1e-12), their time weighting joined up afterwards from the exact decay over
// each period; a shorter call on one lane.
class RawLevelMeter {
public:
    // Vector lanes: the widest this processor has (eight with AVX-512), or four (what
    // processors without AVX-512 run; to compare the two).
    enum class Lanes { Widest, Four };

    // The weightings start from silence.
    explicit RawLevelMeter(Lanes lanes = Lanes::Widest);

    // Starts afresh as if the audio had been going on before `x`: its first seconds (at most
    // two), played backwards, run through the frequency weighting, and the time weightings
    // start from their mean square and run over the last of them. So the first periods after
    // it read no start-up dip.
    void startAsIfRunning(const float* x, std::size_t n);
    // Meters `periods` whole periods of samples and appends one entry per period to `out`.
    void process(const float* x, std::size_t periods, std::vector<RawPeriodPowers>& out);

    // The two halves of process, so that stretches of one recording can be metered apart (on
    // other threads, each with a meter of its own) and joined in order: the weighting
    // sections over `periods` whole periods into sums, one entry per period appended to
    // `out`. `fromRest`: the sections start from rest on the kWarmPeriods periods before `x`
    // (which must be there) instead of running on; by the first period metered they have
    // forgotten that start (below 1e-12 of the level).
    void meter(const float* x, std::size_t periods, bool fromRest, std::vector<RawPeriodSums>& out);
    // meter on 16-bit samples, each times the gain of its period in single precision (as
    // Slm::preCondition conditions them); `gains` per period, also for the warm-up.
    void meter(const std::int16_t* raw, const float* gains, std::size_t periods, bool fromRest,
               std::vector<RawPeriodSums>& out);
    // The time weighting run on over `n` periods of sums, from where it is; one entry per
    // period appended to `out`.
    void join(const RawPeriodSums* sums, std::size_t n, std::vector<RawPeriodPowers>& out);
    RawTimeWeighting timeWeighting() const { return time_; }
    void setTimeWeighting(RawTimeWeighting t) { time_ = t; }

    static constexpr std::size_t kStateSize = 11;
    static constexpr std::size_t kWarmPeriods = 3;

private:
    template <typename Samples>
    void meterSamples(Samples in, std::size_t periods, bool fromRest,
                      std::vector<RawPeriodSums>& out);
    // One call of the sections on L vector lanes; returns the periods metered.
    template <std::size_t L, typename Samples>
    std::size_t meterLanes(const Samples& in, std::size_t periods, bool fromRest,
                           std::vector<RawPeriodSums>& out);

    bool eight_ = false;                      // runs eight lanes
    std::array<double, kStateSize> state_{};  // of the weighting sections
    RawTimeWeighting time_;
    std::vector<double> sums_;  // per period and lane: A energy, C energy, A and C weighted
    std::vector<RawPeriodSums> periodSums_;
};

}  // namespace orv
