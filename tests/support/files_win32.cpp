// The Windows pieces of the test support: sparse files. There are no FIFOs in a Windows file
// system, and symbolic links need a privilege tests cannot count on: those cases are left out.
#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>

#include <stdexcept>

#include "support/test_support.h"

namespace testing_support {

bool makeFifo(const std::string&) { return false; }

bool makeSymlink(const std::string&, const std::string&) { return false; }

void makeSparseFile(const std::string& path, unsigned long long size) {
    const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    DWORD unused = 0;
    ::DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool ok = ::SetFilePointerEx(h, end, nullptr, FILE_BEGIN) != 0 && ::SetEndOfFile(h) != 0;
    ::CloseHandle(h);
    if (!ok) throw std::runtime_error("cannot set the length of " + path);
}

}  // namespace testing_support
