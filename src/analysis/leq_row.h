// One row of short-Leq results: the all-pass Leq of the logger's own levels (one level), or
// the band and filtered-channel Leqs of the audio analysis (a level per column).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/civil_time.h"

namespace orv {

struct LeqRow {
    platform::SystemTime time;  // end of the short-Leq interval (whole seconds)
    std::uint32_t errorsInInterval = 0;
    std::uint32_t overload = 0;
    std::vector<float> levels;  // dB: one level goes to the all-pass file, more to the octave file
};

}  // namespace orv
