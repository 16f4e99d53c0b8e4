// Files: open, read whole, create, write, delete. Error codes are the system's: errno values
// on POSIX, GetLastError values on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The system's handle of an open file, as an integer: a file descriptor on POSIX, a HANDLE's
// value on Windows. Both systems use -1 for "no file".
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// An open file, closed on destruction. Invalid when default constructed.
class File {
public:
    File() = default;
    explicit File(FileHandle handle) : handle_(handle) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept : handle_(other.release()) {}
    File& operator=(File&& other) noexcept;
    ~File() { close(); }

    bool valid() const { return handle_ != kNoFile; }
    FileHandle handle() const { return handle_; }
    // Closes the file; the system's error code when closing reported one (a write that
    // could not be completed may show only here), else 0.
    int close();
    FileHandle release();

    // Writes all bytes; returns how many were written (fewer on error; `error` gets the code).
    std::size_t write(const void* data, std::size_t size, int* error = nullptr);
    std::size_t write(const std::string& text, int* error = nullptr) {
        return write(text.data(), text.size(), error);
    }
    // Reads up to size bytes, looping until done or end of file.
    std::size_t read(void* data, std::size_t size, int* error = nullptr);
    // Reads up to size bytes at `offset` without moving the file position; safe to call from
    // several threads on one file at once.
    std::size_t readAt(std::uint64_t offset, void* data, std::size_t size,
                       int* error = nullptr) const;
    bool seekRelative(std::int64_t offset);
    std::uint64_t size() const;

private:
    FileHandle handle_ = kNoFile;
};

// Opens an existing file for reading.
File openForRead(const std::string& path, int* error = nullptr);

enum class ReadResult {
    Ok,
    OpenFailed,  // `error` holds the reason
    NotRegular,  // a directory, FIFO, device or socket
    TooLarge,    // larger than the caller's bound
    NoMemory,    // the bytes cannot be held in memory
    ReadFailed,  // `error` holds the reason (EIO, or ERROR_HANDLE_EOF, when the file ended early)
};
// Opens an existing regular file for reading, without blocking, so that a FIFO or device in
// its place cannot stall the caller: Ok (with its size), OpenFailed or NotRegular.
ReadResult openRegularFile(const std::string& path, File& out, std::uint64_t& size,
                           int* error = nullptr);
// Reads a whole regular file, opened as openRegularFile does, and refused unless it is no
// larger than `maxSize` bytes; nothing is allocated for a refused file.
ReadResult readRegularFile(const std::string& path, std::vector<char>& out, std::uint64_t maxSize,
                           int* error = nullptr);
// The end of readRegularFile once each system has checked that `f` is a regular file of
// `size` bytes: refuses more than `maxSize` bytes, then reads them all. `endOfFileError` is
// the system's code for a file that ended early.
ReadResult readCheckedFile(File& f, std::uint64_t size, std::uint64_t maxSize,
                           std::vector<char>& out, int* error, int endOfFileError);
// readRegularFile, then as a text-mode reader does: every CR LF becomes LF, a lone CR stays.
ReadResult readTextFile(const std::string& path, std::string& out, std::uint64_t maxSize,
                        int* error = nullptr);
// Result files: delete any old file of the name, then create it, truncated to nothing when
// the old file could not be deleted (on POSIX with mode 0666, umask applies). On POSIX,
// SIGXFSZ is ignored from the first call on, so a write beyond the process's file size limit
// fails with EFBIG and is reported like a full disk instead of ending the process.
File createResultFile(const std::string& path, int* error = nullptr);
bool deleteFile(const std::string& path);

}  // namespace platform
