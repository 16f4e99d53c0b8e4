/*
 * Formats a printf-style message into one string, then hands it to write in a single call so it
 * goes out whole.
 */
#include "platform/console.h"

#include <cstdarg>

#include "platform/format.h"

namespace platform {

void Console::print(const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    appendFormatV(text, format, args);
    va_end(args);
    write(text.data(), text.size());
}

}  // namespace platform
