// Hostile conditions only POSIX systems can stage: a process file size limit standing in for a
// full disk, a lowered limit of open files, and a directory whose permission bits forbid
// deleting a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/session_builder.h"
#include "support/test_support.h"
#include "support/wave_builder.h"

namespace {

using namespace testing_support;

// Runs `f` with the calling thread's permission overrides dropped, so that root (as in CI)
// meets the permission bits as any user does.
template <typename F>
auto WithoutOverridingPermissions(F f) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{}, dropped[2]{};
    const bool capable = ::syscall(SYS_capget, &header, saved) == 0;
    std::copy(saved, saved + 2, dropped);
    dropped[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_FOWNER));
    if (capable) ::syscall(SYS_capset, &header, dropped);
    auto result = f();
    if (capable) ::syscall(SYS_capset, &header, saved);
    return result;
}

using HostileInputPosix = ToolTest;

// A full disk (here the process's file size limit) loses results: one message per file with
// the system's reason, and the run ends with status 2.
TEST_F(HostileInputPosix, LostResultsAreReportedAndEndTheRunWithStatus2) {
    SessionLayout layout = namedSession("Full");
    layout.levelFiles[0].rows = makeRows(1800, 1);
    writeSession(sessions() + "/Full", layout);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = 1200;  // the header block and the column line, not all rows
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const RunResult r = run({"-i", "1", "-leq", "1"});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(r.status, 2);
    for (const char* name : {"Full.csv", "Full_LEQ.csv"}) {
        const std::string message =
            "ERR: Unable to write " + out() + "/" + name + " : File too large\r\n";
        EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(message), r.output.rfind(message));
    }
}

// An old result file in a directory where it cannot be deleted is still written from empty.
TEST_F(HostileInputPosix, OldResultFileThatCannotBeDeletedIsTruncated) {
    writeSession(sessions() + "/Old", namedSession("Old"));
    ASSERT_EQ(run({"-i", "1"}).status, 0);
    const std::string fresh = readFile(out() + "/Old.csv");
    writeFile(out() + "/Old.csv", std::string(100000, 'x'));
    ASSERT_EQ(::chmod(out().c_str(), 0555), 0);
    const RunResult r = WithoutOverridingPermissions([&] { return run({"-i", "1"}); });
    ::chmod(out().c_str(), 0755);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(out() + "/Old.csv"), fresh);
}

// A block opens its wave files only while its work item reads them: a hundred recordings
// whose blocks all wait until the end of the session run within a few spare descriptors.
TEST_F(HostileInputPosix, WaitingBlocksHoldNoOpenFiles) {
    SessionLayout layout = namedSession("Many");
    layout.info.trigSetting = "ON";
    layout.info.trigPreRecLength = "0";
    layout.levelFiles[0].rows = makeRows(2000, 1);
    const std::string dir = writeSession(sessions() + "/Many", layout);
    for (unsigned k = 0; k < 100; ++k) {  // one second every two seconds from 08:00:01
        char name[40];
        std::snprintf(name, sizeof name, "data.000/20200917_08%02u%02u.wav", (2 * k + 1) / 60,
                      (2 * k + 1) % 60);
        writeWaveFile(dir + "/" + name, markedSamples(k, 48000));
    }
    const std::vector<std::string> options{"-oct", "1", "Z", "F", "-i", "1", "-trg", "C"};
    orv::RunEnvironment environment;
    environment.audio.workerThreads = 2;
    environment.audio.reverseBlockOrder = true;  // every block waits for the end of the session
    ASSERT_EQ(run(options, out() + "clean", environment).status, 0);

    // Room for the result files, the level file and a few more, not for a file per block.
    const int lowest = ::open("/dev/null", O_RDONLY);
    ::close(lowest);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = static_cast<rlim_t>(lowest) + 40;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    const RunResult r = run(options, "", environment);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(r.status, 0) << r.output;
    for (const std::string& name : listNames(out() + "clean")) {
        if (name == ".orv_runs") continue;  // the run records differ by their time
        EXPECT_TRUE(readFile(out() + "/" + name) == readFile(out() + "clean/" + name)) << name;
    }
}

// Sanitizers reserve the address space the next test limits (gcc and clang name them apart).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORV_SANITIZED_ADDRESS_SPACE
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && \
    !defined(ORV_SANITIZED_ADDRESS_SPACE)
// Under a limit of the address space a block whose analysis cannot get its memory is named
// and its results count as lost; a worker thread that cannot be started ends the run with a
// message. Nothing escapes as an exception. Each case runs in a fresh process (a death test
// of the threadsafe style), where no earlier test has left memory that the run could reuse.
TEST_F(HostileInputPosix, MemoryLimitsNameWhatIsLostAndNeverEscape) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SessionLayout layout = namedSession("Mem");
    layout.levelFiles[0].rows = makeRows(1200, 1);
    const std::string dir = writeSession(sessions() + "/Mem", layout);
    writeWaveFile(dir + "/data.000/20200917_080000.wav", markedSamples(1, 120 * 48000));
    const std::vector<std::string> options{"-oct", "3", "Z", "F", "-i", "1", "-leq", "1", "-csv"};
    orv::RunEnvironment environment;
    environment.audio.workerThreads = 1;

    // 6 MB more than the process holds: a worker thread with a stack of 2 MB starts, one of
    // 1 GB does not; a minute's block takes more than that to analyse (large allocations
    // mapped afresh, as the run's would be in a process of its own).
    const auto limited = [&](const char* name, std::size_t stack, int status, const char* text) {
        ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
        pthread_attr_t attributes;
        ::pthread_attr_init(&attributes);
        ::pthread_attr_setstacksize(&attributes, stack);
        ::pthread_setattr_default_np(&attributes);
        rlimit saved{};
        ::getrlimit(RLIMIT_AS, &saved);
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        rlimit limit = saved;
        limit.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + (6 << 20);
        ::setrlimit(RLIMIT_AS, &limit);
        const RunResult r = run(options, out() + name, environment);
        ::setrlimit(RLIMIT_AS, &saved);
        bool ok = r.status == status && r.output.find(text) != std::string::npos;
        if (ok && status == 2) {  // the results from the level files are all there
            ok = run(options, out() + "clean").status == 0 &&
                 readFile(out() + name + "/Mem.csv") == readFile(out() + "clean/Mem.csv");
        }
        std::fprintf(stderr, "status %d\n%s", r.status, r.output.c_str());
        std::filesystem::remove_all(dir_.path());
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(limited("blocks", 2 << 20, 2, " not analysed - its results are lost\r\n"),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(limited("thread", std::size_t{1} << 30, 1, "ERR: Run stopped - "),
                ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
