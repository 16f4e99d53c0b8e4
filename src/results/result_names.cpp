/*
 * Maps filter types, band counts and band indexes to the short labels used in result file names
 * and in the run record.
 */
#include "results/result_names.h"

#include <iterator>

#include "level_library/octave_filter.h"

namespace orv {

const char* filterName(AuxFilterType type) {
    static constexpr const char* kNames[] = {"ERR", "LPF", "HPF", "BPF", "BSF", "IIR", "APF"};
    const auto code = static_cast<std::uint32_t>(type);
    // A code past the table's end falls back to "ERR", the same label None gets.
    return code < std::size(kNames) ? kNames[code] : kNames[0];
}

const char* octaveLabel(std::uint32_t bandCount) { return bandCount == 36 ? "3OCT" : "1OCT"; }

const char* bandName(std::uint32_t band, std::uint32_t bandCount) {
    return bandCount == 36 ? SlmLibrary::OctaveFilter::getThirdName(band)
                           : SlmLibrary::OctaveFilter::getFullName(band);
}

}  // namespace orv
