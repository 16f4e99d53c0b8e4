// The kinds of result file a session has besides its general results file: what the driver
// asks SessionResultFiles to create, and which of the files could be created.
#pragma once

#include <cstdint>

#include "config/aux_filter_type.h"

namespace orv {

struct ResultKinds {
    // The all-pass Leq file and, with bands, the octave Leq file.
    bool leq = false;
    std::uint32_t bandCount = 0;                 // band files: 0, 12 or 36
    AuxFilterType filter = AuxFilterType::None;  // the filtered channel's file
    bool events = false;                         // the noise events file
};

// The files of the wanted kinds that were created. A file that could not be created costs
// only its own rows: the others are written as if it were there.
struct OpenResultFiles {
    bool allPassLeq = false;
    bool octaveLeq = false;
    bool anyBand = false;  // at least one of the band files
    bool filtered = false;
    bool events = false;
};

}  // namespace orv
