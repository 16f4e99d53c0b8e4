// Name tables of the weightings and filter bands. These texts appear in result file names
// and headers, so they never change.
#include <array>

#include "level_library/fweight.h"
#include "level_library/octave_filter.h"
#include "level_library/tweight.h"

namespace SlmLibrary {
namespace {

// Returned for any code past the end of its table, so a caller always gets printable text.
constexpr const char* kUnknown = "?";

// The short and long frequency-weighting tables hold the same texts, so code 1 gives "A" from
// either call.
constexpr std::array<const char*, 3> kFWeightShort = {"Z", "A", "C"};
constexpr std::array<const char*, 3> kFWeightLong = {"Z", "A", "C"};
// Indexed by time-weighting code: 0 None, 1 Impulse, 2 Fast, 3 Slow.
constexpr std::array<const char*, 4> kTWeightShort = {"N", "I", "F", "S"};
constexpr std::array<const char*, 4> kTWeightLong = {"None", "Impulse", "Fast", "Slow"};

// Band 0 is 8 Hz, the same numbering midBandFrequency uses for octaves.
constexpr std::array<const char*, kFullOctaveBandCount> kFullNames = {
    "8Hz",   "16Hz", "31.5Hz", "63Hz", "125Hz", "250Hz",
    "500Hz", "1kHz", "2kHz",   "4kHz", "8kHz",  "16kHz"};

// Band 0 is 6.3 Hz and band 22 is 1 kHz, matching midBandFrequency's third-octave numbering.
constexpr std::array<const char*, kThirdOctaveBandCount> kThirdNames = {
    "6.3Hz",   "8Hz",   "10Hz",  "12.5Hz", "16Hz",  "20Hz",    "25Hz",    "31.5Hz", "40Hz",
    "50Hz",    "63Hz",  "80Hz",  "100Hz",  "125Hz", "160Hz",   "200Hz",   "250Hz",  "315Hz",
    "400Hz",   "500Hz", "630Hz", "800Hz",  "1kHz",  "1.25kHz", "1.6kHz",  "2kHz",   "2.5kHz",
    "3.15kHz", "4kHz",  "5kHz",  "6.3kHz", "8kHz",  "10kHz",   "12.5kHz", "16kHz",  "20kHz"};

template <std::size_t N>
const char* lookup(const std::array<const char*, N>& table, unsigned code) {
    // Code 3 on a three-entry table gives "?"; a negative value converted to unsigned becomes a
    // large code and also gets "?".
    return code < N ? table[code] : kUnknown;
}

}  // namespace

const char* FWeight::shortName(unsigned code) { return lookup(kFWeightShort, code); }
const char* FWeight::longName(unsigned code) { return lookup(kFWeightLong, code); }
const char* TWeight::shortName(unsigned code) { return lookup(kTWeightShort, code); }
const char* TWeight::longName(unsigned code) { return lookup(kTWeightLong, code); }
const char* OctaveFilter::getFullName(unsigned band) { return lookup(kFullNames, band); }
const char* OctaveFilter::getThirdName(unsigned band) { return lookup(kThirdNames, band); }

}  // namespace SlmLibrary
