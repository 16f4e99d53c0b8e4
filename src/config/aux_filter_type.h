// The kind of the extra filtered channel (options -lpf, -hpf, -bpf, -bsf, -apf), by the code
// the level library's filtered channel takes.
#pragma once

#include <cstdint>

namespace orv {

enum class AuxFilterType : std::uint32_t {
    None = 0,
    LowPass = 1,
    HighPass = 2,
    BandPass = 3,
    BandStop = 4,
    AllPass = 6,
};

}  // namespace orv
