/*
 * Maps each of the platform reader's three refusals to one console line naming the path, and tells
 * the caller whether such a line was printed.
 */
#include "sessions/refused_file.h"

namespace orv {

bool reportRefusedFile(platform::ReadResult result, const std::string& path,
                       platform::Console& out) {
    switch (result) {
        case platform::ReadResult::NotRegular:
            out.print("ERR: %s is not a regular file - skipped\r\n", path.c_str());
            return true;
        case platform::ReadResult::TooLarge:
            // The byte limit shifted right by 20 gives whole MiB: 64 << 20 bytes prints as 64.
            out.print("ERR: %s is larger than %u MiB - skipped\r\n", path.c_str(),
                      static_cast<unsigned>(kMaxInputFileSize >> 20));
            return true;
        case platform::ReadResult::NoMemory:
            out.print("ERR: Not enough memory to read %s - skipped\r\n", path.c_str());
            return true;
        default:
            return false;
    }
}

}  // namespace orv
