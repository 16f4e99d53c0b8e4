// printf-style formatting appended to a string, whatever the length of the result.
#pragma once

#include <cstdarg>
#include <string>

// Marks a function taking a printf format at argument `f` and its values from `v` on, so the
// compiler checks the calls. The C library's printf here follows C99 (%zu, %llu) on every
// system; on Windows that is MinGW's own printf, which GCC calls gnu_printf.
#if defined(_WIN32)
#define ORV_PRINTF_FORMAT(f, v) __attribute__((format(gnu_printf, f, v)))
#else
#define ORV_PRINTF_FORMAT(f, v) __attribute__((format(printf, f, v)))
#endif

namespace platform {

void appendFormatV(std::string& out, const char* format, va_list args) ORV_PRINTF_FORMAT(2, 0);

}  // namespace platform
