// The name tables of the result files: filter names, octave labels and band names.
#pragma once

#include <cstdint>

#include "config/aux_filter_type.h"

namespace orv {

// "LPF", "HPF", "BPF", "BSF", "APF" by filter type ("ERR" for None; the table keeps "IIR" at
// the code 5, which no filter type has).
const char* filterName(AuxFilterType type);
// "3OCT" for 36 bands, else "1OCT".
const char* octaveLabel(std::uint32_t bandCount);
// The band's name ("6.3Hz", "1kHz") in a bank of 36 third octaves, else of 12 octaves.
const char* bandName(std::uint32_t band, std::uint32_t bandCount);

}  // namespace orv
