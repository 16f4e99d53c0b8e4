// Loading a level data file when memory runs out, staged with the process's address space
// limit, which only POSIX systems set this way.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "input/input_file.h"
#include "input/level_data.h"
#include "platform/console.h"
#include "support/test_support.h"

namespace {

using orv::DataFileHeader;
using orv::LevelRecordQueue;

const std::string kRecordFile =
    "Session Name,,  Park Road\r\nLogger Serial Number,,SN123\r\nDate,,17/09/2020\r\n"
    "Hour,,08\r\nTemperature,, 21.5\r\nTime,SPL-A,SPL-C,LEQ-A,LEQ-C,Signal Condition,Battery\r\n"
    "1:2.3,50.0,60.0,50.0,60.0,0,12.0\r\n";

// Sanitizers reserve the address space this test limits (gcc and clang name them apart).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORV_SANITIZED_ADDRESS_SPACE
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && \
    !defined(ORV_SANITIZED_ADDRESS_SPACE)
// A file whose bytes do not fit in memory is skipped with a message; the next one is read.
TEST(LevelFile, AllocationFailureSkipsOnlyThatFile) {
    testing_support::TempDir dir;
    const std::string big = dir / "big.csv";
    testing_support::writeFile(big, "");
    ASSERT_EQ(::truncate(big.c_str(), 60 << 20), 0);
    testing_support::writeFile(dir / "small.csv", kRecordFile);
    std::string text;
    platform::Console out(&text);
    std::vector<char> bytes;
    DataFileHeader header;
    LevelRecordQueue q;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    rlimit limit = saved;
    limit.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + (16 << 20);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
    const orv::LevelFileLoad load = orv::loadLevelDataFile(big, bytes, header, q, out);
    ::setrlimit(RLIMIT_AS, &saved);
    EXPECT_EQ(load, orv::LevelFileLoad::Skipped);
    EXPECT_EQ(text, "ERR: Not enough memory to read " + big + " - skipped\r\n");
    EXPECT_EQ(orv::loadLevelDataFile(dir / "small.csv", bytes, header, q, out),
              orv::LevelFileLoad::Loaded);
    EXPECT_EQ(q.size(), 1U);
}
#endif

}  // namespace
