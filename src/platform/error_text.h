// The system's text for an error code, and the codes the rest of the program names.
#pragma once

#include <string>

namespace platform {

// The system's message for an error code (errno on POSIX, as strerror gives it; GetLastError on
// Windows, as FormatMessage gives it, followed by the code). Thread-safe.
std::string errorText(int code);

// The system's code for a path longer than the system, or the program, accepts.
int nameTooLongError();
// The system's code for a write that found the disk full.
int diskFullError();
// The system's code for a path that names nothing.
int notFoundError();

}  // namespace platform
