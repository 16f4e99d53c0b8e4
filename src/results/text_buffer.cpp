/*
 * Formats printf-style text into TextBuffer and rewrites any floating-point negative zero as a
 * positive zero. append() formats once with the platform formatter. Only when the new text
 * contains "-0" does it format again, conversion by conversion. appendWithoutNegativeZero parses
 * each directive, pulls its arguments in printf order and hands them to appendOne, which runs
 * snprintf on that single directive.
 */
#include "results/text_buffer.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/format.h"

namespace orv {
namespace {

// The conversion specs are taken from the caller's format, which the compiler has checked.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

// printf's text of one conversion `directive` (with its '*' width and precision, `stars` of them,
// in `star`) of `value`.
template <typename T>
void appendOne(std::string& out, const std::string& directive, int stars, const int* star,
               T value) {
    // Most conversions fit this stack buffer; longer output is formatted again into a heap string
    // sized from snprintf's count.
    char small[128];
    int n = 0;
    switch (stars) {
        case 0:
            n = std::snprintf(small, sizeof small, directive.c_str(), value);
            break;
        case 1:
            n = std::snprintf(small, sizeof small, directive.c_str(), star[0], value);
            break;
        default:
            n = std::snprintf(small, sizeof small, directive.c_str(), star[0], star[1], value);
            break;
    }
    // An encoding error from snprintf appends nothing for this conversion.
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.append(small, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    switch (stars) {
        case 0:
            std::snprintf(big.data(), big.size(), directive.c_str(), value);
            break;
        case 1:
            std::snprintf(big.data(), big.size(), directive.c_str(), star[0], value);
            break;
        default:
            std::snprintf(big.data(), big.size(), directive.c_str(), star[0], star[1], value);
            break;
    }
    // Drops the terminating NUL that snprintf wrote into the last byte.
    big.resize(static_cast<std::size_t>(n));
    out += big;
}

#pragma GCC diagnostic pop

// A number's text is a negative zero when it has a minus sign and no digit other than 0.
bool isNegativeZero(const std::string& text) {
    // "-0.00" and "-0e+00" count as negative zeros; "-0.5" has a 5 and "-nan" or "-inf" an n, so
    // none of those do.
    return text.find('-') != std::string::npos &&
           text.find_first_of("123456789") == std::string::npos &&
           text.find_first_of("nN") == std::string::npos;
}

// The formatting of printf, conversion by conversion, where a floating-point value whose text
// would be a negative zero ("-0.0", " -0.0") is written as the positive zero of that text.
void appendWithoutNegativeZero(std::string& out, const char* format, va_list args) {
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            // Copies the literal run up to the next '%', or to the end, in one append.
            const char* next = std::strchr(p, '%');
            const std::size_t n =
                next == nullptr ? std::strlen(p) : static_cast<std::size_t>(next - p);
            out.append(p, n);
            p += n;
            continue;
        }
        const char* start = p++;
        // "%%" is a literal percent sign and consumes no argument.
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        int stars = 0;
        int star[2] = {0, 0};
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
        // A '*' width takes its int before the value, just as printf reads it; the same holds for
        // a '*' precision below.
        if (*p == '*') {
            star[stars++] = va_arg(args, int);
            ++p;
        }
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                star[stars++] = va_arg(args, int);
                ++p;
            }
            while (*p >= '0' && *p <= '9') ++p;
        }
        int longs = 0;
        char size = 0;
        // Counts the 'l's to tell long from long long, and keeps the last modifier to spot z, t, j
        // and L.
        while (*p != '\0' && std::strchr("hlzjtL", *p) != nullptr) {
            if (*p == 'l') ++longs;
            size = *p++;
        }
        const char conversion = *p;
        // A format that ends inside a directive stops the output there.
        if (conversion == '\0') break;
        ++p;
        const std::string directive(start, p);
        switch (conversion) {
            case 'd':
            case 'i':
                // Each argument must be read at the type its modifier gives, or every later va_arg
                // would be misaligned.
                if (size == 'z' || size == 't' || size == 'j' || longs == 2) {
                    appendOne(out, directive, stars, star, va_arg(args, long long));
                } else if (longs == 1) {
                    appendOne(out, directive, stars, star, va_arg(args, long));
                } else {
                    appendOne(out, directive, stars, star, va_arg(args, int));
                }
                break;
            case 'u':
            case 'x':
            case 'X':
            case 'o':
                if (size == 'z' || size == 't' || size == 'j' || longs == 2) {
                    appendOne(out, directive, stars, star, va_arg(args, unsigned long long));
                } else if (longs == 1) {
                    appendOne(out, directive, stars, star, va_arg(args, unsigned long));
                } else {
                    appendOne(out, directive, stars, star, va_arg(args, unsigned));
                }
                break;
            case 'c':
                appendOne(out, directive, stars, star, va_arg(args, int));
                break;
            case 's':
                appendOne(out, directive, stars, star, va_arg(args, const char*));
                break;
            case 'p':
                appendOne(out, directive, stars, star, va_arg(args, void*));
                break;
            // Every other conversion is treated as floating-point.
            default: {  // f F e E g G a A
                if (size == 'L') {
                    appendOne(out, directive, stars, star, va_arg(args, long double));
                    break;
                }
                const double v = va_arg(args, double);
                std::string text;
                // E.g. "%.1f" of -0.04 first gives "-0.0", which is then formatted again from 0.04
                // as "0.0".
                appendOne(text, directive, stars, star, v);
                if (isNegativeZero(text)) {
                    text.clear();
                    appendOne(text, directive, stars, star, std::fabs(v));
                }
                out += text;
                break;
            }
        }
    }
}

}  // namespace

void TextBuffer::append(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The first formatting pass consumes args, so a copy is kept for a possible second pass.
    va_copy(again, args);
    const std::size_t at = text_.size();
    platform::appendFormatV(text_, format, args);
    // Only a text with "-0" in it can hold a negative zero: it is formatted again, piece by
    // piece.
    if (text_.find("-0", at) != std::string::npos) {
        // Cuts off the first pass's output so the rewritten text replaces it. An ordinary "-0.5"
        // also triggers this pass but comes out unchanged.
        text_.resize(at);
        appendWithoutNegativeZero(text_, format, again);
    }
    va_end(again);
    va_end(args);
}

}  // namespace orv
