// Path arguments of the Win32 file calls. The ANSI calls (CreateFileA, FindFirstFileA, ...)
// take paths whose full form is shorter than MAX_PATH. A longer one goes to the wide call
// instead, as an extended-length path ("\\?\C:\...", "\\?\UNC\server\share\..."): absolute,
// every separator a backslash, up to 32767 characters. So paths that work on Linux work here.
// Only the Win32 files of the platform layer include this header.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

// The extended-length form of `path` when its full form is too long for the ANSI calls;
// empty when the ANSI call takes `path` as it is.
std::wstring longForm(const std::string& path);
// Wide text (a file name from the wide calls) in the ANSI code page.
std::string narrow(const wchar_t* text);

HANDLE createFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                  DWORD flags);
DWORD fileAttributes(const std::string& path);
BOOL createDirectory(const std::string& path);
BOOL deleteFile(const std::string& path);

}  // namespace platform::win32
