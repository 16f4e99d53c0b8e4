// Input files read whole (the information file, the level data files): the size limit, and
// the message for a file that the platform reader refused.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/files.h"

namespace orv {

// No real input file comes near this size (an hour of level records is about 1.5 MB); a
// larger one is refused before anything is allocated for it.
inline constexpr std::uint64_t kMaxInputFileSize = 64ULL << 20;

// Prints the message for a file that the platform reader refused as not a regular file,
// too large, or too large for memory. False, with nothing printed, for any other result.
bool reportRefusedFile(platform::ReadResult result, const std::string& path,
                       platform::Console& out);

}  // namespace orv
