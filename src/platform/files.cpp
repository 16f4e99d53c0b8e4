/*
 * Parts of the file layer shared by both systems: File's move and release, the size check and full
 * read behind readRegularFile, and the CR LF folding of readTextFile.
 */
#include "platform/files.h"

#include <new>

namespace platform {

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.release();
    }
    return *this;
}

FileHandle File::release() {
    const FileHandle handle = handle_;
    handle_ = kNoFile;
    return handle;
}

ReadResult readCheckedFile(File& f, std::uint64_t size, std::uint64_t maxSize,
                           std::vector<char>& out, int* error, int endOfFileError) {
    // The bound is checked before resize, so a refused file allocates nothing, and bad_alloc
    // becomes NoMemory instead of leaving the function.
    if (size > maxSize) return ReadResult::TooLarge;
    try {
        out.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return ReadResult::NoMemory;
    }
    int readError = 0;
    if (f.read(out.data(), out.size(), &readError) != out.size()) {
        // A short read without an error code means the file ended before `size` bytes, for example
        // because it shrank after its size was taken, so the caller's end-of-file code is
        // reported.
        if (error != nullptr) *error = readError != 0 ? readError : endOfFileError;
        return ReadResult::ReadFailed;
    }
    return ReadResult::Ok;
}

ReadResult readTextFile(const std::string& path, std::string& out, std::uint64_t maxSize,
                        int* error) {
    std::vector<char> bytes;
    const ReadResult result = readRegularFile(path, bytes, maxSize, error);
    if (result != ReadResult::Ok) return result;
    try {
        out.clear();
        out.reserve(bytes.size());
    } catch (const std::bad_alloc&) {
        return ReadResult::NoMemory;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A CR is dropped only when an LF follows: "a\r\nb\r" becomes "a\nb\r".
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out.push_back(bytes[i]);
    }
    return ReadResult::Ok;
}

}  // namespace platform
