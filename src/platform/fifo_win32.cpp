#include <windows.h>
// After windows.h, which they need.
#include <accctrl.h>
#include <aclapi.h>

#include "platform/fifo.h"

namespace platform {
namespace {

// Adds an entry for the Everyone group (read and write attributes) to the access list of the
// open pipe. Changing the list needs rights that the front end may not have given this
// handle, so the results are not looked at: the front end's own grant is what counts.
void grantEveryoneAccess(HANDLE pipe) {
    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                          &current, nullptr, &descriptor) != ERROR_SUCCESS) {
        return;
    }
    char everyone[] = "Everyone";
    EXPLICIT_ACCESSA entry{};
    entry.grfAccessPermissions = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    entry.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
    entry.Trustee.ptstrName = everyone;
    PACL updated = nullptr;
    if (::SetEntriesInAclA(1, &entry, current, &updated) == ERROR_SUCCESS) {
        ::SetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                          updated, nullptr);
        ::LocalFree(updated);
    }
    ::LocalFree(descriptor);
}

}  // namespace

std::string FifoWriter::pathFor(const std::string& name) { return "\\\\.\\pipe\\" + name; }

bool FifoWriter::open(const std::string& name) {
    close();
    // Without a name the path would be the pipe file system's root, which is no channel.
    if (name.empty()) return false;
    const std::string path = pathFor(name);
    const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (::GetFileType(h) != FILE_TYPE_PIPE) {
        ::CloseHandle(h);
        return false;
    }
    grantEveryoneAccess(h);
    // Non-blocking writes, as on the POSIX FIFO: a front end that stops reading makes a
    // message fail instead of stalling the run.
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    ::SetNamedPipeHandleState(h, &mode, nullptr, nullptr);
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool FifoWriter::write(const void* data, std::size_t size) {
    if (handle_ == kNone) return false;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(reinterpret_cast<HANDLE>(handle_), data, static_cast<DWORD>(size),
                                &written, nullptr);
    return ok != 0 && written == size;
}

void FifoWriter::close() {
    if (handle_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNone;
}

}  // namespace platform
