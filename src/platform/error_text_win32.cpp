/*
 * Win32 side of the error text: errorText asks FormatMessageA for the system's message, trims its
 * line end and full stop, and appends the code in parentheses. The three code functions give the
 * Win32 codes that the rest of the program compares against.
 */
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/error_text.h"

namespace platform {

std::string errorText(int code) {
    char buffer[512] = {};
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                         static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                         buffer, sizeof buffer, nullptr);
    // The system's text ends with a full stop and a line end; the message goes on after it.
    DWORD end = length;
    // Any mix of CR, LF, spaces and full stops at the end is cut, so a message ending in ".\r\n"
    // stops at its last word before " (code)" is added.
    while (end > 0 && (buffer[end - 1] == '\r' || buffer[end - 1] == '\n' ||
                       buffer[end - 1] == ' ' || buffer[end - 1] == '.')) {
        --end;
    }
    char text[600];
    // end is 0 both when FormatMessageA fails and when the text was only such characters, so both
    // give the fallback.
    if (end == 0) {
        std::snprintf(text, sizeof text, "Unknown error (%u)", static_cast<unsigned>(code));
    } else {
        std::snprintf(text, sizeof text, "%.*s (%u)", static_cast<int>(end), buffer,
                      static_cast<unsigned>(code));
    }
    return text;
}

int nameTooLongError() { return ERROR_FILENAME_EXCED_RANGE; }
int diskFullError() { return ERROR_DISK_FULL; }
int notFoundError() { return ERROR_PATH_NOT_FOUND; }

}  // namespace platform
