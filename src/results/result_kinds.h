// The kinds of result file a session has besides its general results file: what the driver
// asks SessionResultFiles to create, and what it could create.
#pragma once

#include <cstdint>

#include "config/aux_filter_type.h"

namespace orv {

struct ResultKinds {
    // The all-pass Leq file and, with bands, the octave Leq file.
    bool leq = false;
    std::uint32_t bandCount = 0;                 // band files: 0, 12 or 36
    AuxFilterType filter = AuxFilterType::None;  // the filtered channel's file
};

}  // namespace orv
