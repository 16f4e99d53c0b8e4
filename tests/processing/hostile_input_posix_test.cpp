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

#include <algorithm>
#include <cstdio>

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

}  // namespace
