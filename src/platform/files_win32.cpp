/*
 * Win32 file layer over HANDLEs kept as integers. Paths go through the long-path helpers, reads
 * and writes loop in DWORD-sized chunks, and readAt gives each read its offset in an OVERLAPPED
 * record. openRegularFile checks the file type and attributes, then readRegularFile passes the
 * file and its size to readCheckedFile.
 */
#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/files.h"
#include "platform/long_path_win32.h"

namespace platform {
namespace {

HANDLE handleOf(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }
FileHandle fileHandle(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }
int lastError() { return static_cast<int>(::GetLastError()); }

// One ReadFile or WriteFile moves at most a DWORD's worth of bytes.
DWORD chunk(std::size_t size) {
    // Larger sizes take several calls: 5 GiB goes as 4 GiB minus one byte, then 1 GiB plus one.
    return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
}

}  // namespace

int File::close() {
    int error = 0;
    if (handle_ != kNoFile && ::CloseHandle(handleOf(handle_)) == 0) error = lastError();
    handle_ = kNoFile;
    return error;
}

std::size_t File::write(const void* data, std::size_t size, int* error) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        DWORD written = 0;
        // WriteFile may write fewer bytes than asked, so the loop adds `written` and continues; a
        // failed call records GetLastError and stops.
        if (::WriteFile(handleOf(handle_), p + done, chunk(size - done), &written, nullptr) == 0) {
            if (error != nullptr) *error = lastError();
            break;
        }
        done += written;
    }
    return done;
}

std::size_t File::read(void* data, std::size_t size, int* error) {
    char* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        if (::ReadFile(handleOf(handle_), p + done, chunk(size - done), &got, nullptr) == 0) {
            if (error != nullptr) *error = lastError();
            break;
        }
        if (got == 0) break;  // end of file
        done += got;
    }
    return done;
}

std::size_t File::readAt(std::uint64_t offset, void* data, std::size_t size, int* error) const {
    // Each read names its own offset in an OVERLAPPED record, so threads reading one handle
    // at once never share a file position.
    char* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // The 64-bit position is split into halves: 0x100000010 gives Offset 0x10 and OffsetHigh
        // 1.
        const std::uint64_t at = offset + done;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFU);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (::ReadFile(handleOf(handle_), p + done, chunk(size - done), &got, &where) == 0) {
            const int code = lastError();
            // A read at or past the end fails with ERROR_HANDLE_EOF instead of returning 0 bytes;
            // it is treated as end of file, so no error is set.
            if (code == ERROR_HANDLE_EOF) break;
            if (error != nullptr) *error = code;
            break;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

bool File::seekRelative(std::int64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return ::SetFilePointerEx(handleOf(handle_), distance, nullptr, FILE_CURRENT) != 0;
}

std::uint64_t File::size() const {
    LARGE_INTEGER size;
    // 0 when the size cannot be read, the same as for an empty file.
    if (::GetFileSizeEx(handleOf(handle_), &size) == 0) return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

File openForRead(const std::string& path, int* error) {
    const HANDLE h = win32::createFile(path, GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE && error != nullptr) *error = lastError();
    return File(fileHandle(h));
}

ReadResult openRegularFile(const std::string& path, File& out, std::uint64_t& size, int* error) {
    // Backup semantics let a directory open too, so that it is refused as not a regular file
    // rather than reported as an access failure.
    const HANDLE h = win32::createFile(path, GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE) {
        if (error != nullptr) *error = lastError();
        return ReadResult::OpenFailed;
    }
    File f(fileHandle(h));
    // Pipes, consoles and character devices are refused before their information is asked for.
    if (::GetFileType(h) != FILE_TYPE_DISK) return ReadResult::NotRegular;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h, &info) == 0) {
        if (error != nullptr) *error = lastError();
        return ReadResult::OpenFailed;
    }
    // Directories pass the disk-type check, because backup semantics let them open, so they are
    // refused here.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ReadResult::NotRegular;
    // High 1 and low 16 give 4294967312 bytes.
    size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    out = std::move(f);
    return ReadResult::Ok;
}

ReadResult readRegularFile(const std::string& path, std::vector<char>& out, std::uint64_t maxSize,
                           int* error) {
    File f;
    std::uint64_t size = 0;
    const ReadResult opened = openRegularFile(path, f, size, error);
    if (opened != ReadResult::Ok) return opened;
    return readCheckedFile(f, size, maxSize, out, error, ERROR_HANDLE_EOF);
}

File createResultFile(const std::string& path, int* error) {
    // When deleting fails, CREATE_ALWAYS still truncates the old file; other handles may only read
    // it while it is open.
    deleteFile(path);
    const HANDLE h = win32::createFile(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE && error != nullptr) *error = lastError();
    return File(fileHandle(h));
}

bool deleteFile(const std::string& path) { return win32::deleteFile(path) != 0; }

}  // namespace platform
