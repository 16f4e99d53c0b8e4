// Hostile conditions only POSIX systems can stage: a process file size limit standing in for a
// full disk, and a directory whose permission bits forbid deleting a file.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "support/session_builder.h"
#include "support/test_support.h"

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

}  // namespace
