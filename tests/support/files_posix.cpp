// The POSIX pieces of the test support: FIFOs, sparse files and symbolic links.
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "support/test_support.h"

namespace testing_support {

bool makeFifo(const std::string& path) {
    if (::mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed: " + path);
    return true;
}

void makeSparseFile(const std::string& path, unsigned long long size) {
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0)
        throw std::runtime_error("truncate failed: " + path);
}

bool makeSymlink(const std::string& target, const std::string& link) {
    if (::symlink(target.c_str(), link.c_str()) != 0)
        throw std::runtime_error("symlink failed: " + link);
    return true;
}

}  // namespace testing_support
