/*
 * POSIX file layer over raw descriptors. The read and write loops go on after short transfers and
 * EINTR, and readAt uses pread, so concurrent calls share no position. openRegularFile opens
 * without blocking and uses fstat to check for a regular file; readRegularFile passes that file
 * and its size to readCheckedFile.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

int fd(FileHandle handle) { return static_cast<int>(handle); }

}  // namespace

int File::close() {
    int error = 0;
    // An EINTR from close counts as success; handle_ is reset in every case, so a later close or
    // the destructor does nothing.
    if (handle_ != kNoFile && ::close(static_cast<int>(handle_)) != 0 && errno != EINTR)
        error = errno;
    handle_ = kNoFile;
    return error;
}

std::size_t File::write(const void* data, std::size_t size, int* error) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // write may move fewer bytes than asked, so the loop resumes at done until all are written
        // or an error other than EINTR stops it; the return tells how far it got.
        const ssize_t w = ::write(fd(handle_), p + done, size - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (error != nullptr) *error = errno;
            break;
        }
        done += static_cast<std::size_t>(w);
    }
    return done;
}

namespace {

// Calls `once(buffer, count, done)` (one read of at most count bytes) until `size` bytes have
// arrived, the end of the file is reached or an error other than an interruption occurs.
template <typename ReadOnce>
std::size_t readFully(void* data, std::size_t size, int* error, ReadOnce once) {
    char* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // The third argument, the bytes already read, lets readAt advance its offset; read ignores
        // it because the descriptor's position moves by itself.
        const ssize_t r = once(p + done, size - done, done);
        if (r < 0) {
            if (errno == EINTR) continue;
            if (error != nullptr) *error = errno;
            break;
        }
        // A read of 0 is end of file: the loop stops with done below size and no error set.
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

}  // namespace

std::size_t File::read(void* data, std::size_t size, int* error) {
    return readFully(data, size, error, [this](char* p, std::size_t n, std::size_t) {
        return ::read(fd(handle_), p, n);
    });
}

std::size_t File::readAt(std::uint64_t offset, void* data, std::size_t size, int* error) const {
    return readFully(data, size, error, [this, offset](char* p, std::size_t n, std::size_t done) {
        // After 100 bytes of a read at offset 1000, the next pread starts at 1100.
        return ::pread(fd(handle_), p, n, static_cast<off_t>(offset + done));
    });
}

bool File::seekRelative(std::int64_t offset) {
    return ::lseek(fd(handle_), static_cast<off_t>(offset), SEEK_CUR) != static_cast<off_t>(-1);
}

std::uint64_t File::size() const {
    struct stat st {};
    // 0 on failure, the same as for an empty file.
    if (::fstat(fd(handle_), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

File openForRead(const std::string& path, int* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && error != nullptr) *error = errno;
    return File(fd);
}

ReadResult openRegularFile(const std::string& path, File& out, std::uint64_t& size, int* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error != nullptr) *error = errno;
        return ReadResult::OpenFailed;
    }
    // From here the File owns the descriptor, so each early return below closes it.
    File f(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        if (error != nullptr) *error = errno;
        return ReadResult::OpenFailed;
    }
    // A FIFO or device opened without blocking is refused here, before any read could wait on it.
    if (!S_ISREG(st.st_mode)) return ReadResult::NotRegular;
    size = static_cast<std::uint64_t>(st.st_size);
    out = std::move(f);
    return ReadResult::Ok;
}

ReadResult readRegularFile(const std::string& path, std::vector<char>& out, std::uint64_t maxSize,
                           int* error) {
    File f;
    std::uint64_t size = 0;
    const ReadResult opened = openRegularFile(path, f, size, error);
    if (opened != ReadResult::Ok) return opened;
    return readCheckedFile(f, size, maxSize, out, error, EIO);
}

File createResultFile(const std::string& path, int* error) {
    ::signal(SIGXFSZ, SIG_IGN);
    deleteFile(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 && error != nullptr) *error = errno;
    return File(fd);
}

bool deleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace platform
