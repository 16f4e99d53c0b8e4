// The progress channel on Windows: the client end of a named pipe that the test serves.
#include <windows.h>

#include <gtest/gtest.h>

#include "ipc/progress_pipe.h"
#include "support/test_support.h"

namespace {

// An inbound byte-mode pipe with one instance, as a front end serves it.
HANDLE servePipe(const char* name) {
    return ::CreateNamedPipeA(platform::FifoWriter::pathFor(name).c_str(), PIPE_ACCESS_INBOUND,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, 4096, 0,
                              nullptr);
}

TEST(ProgressPipeWin32, SendsTwelveByteMessagesToAListeningFrontEnd) {
    EXPECT_EQ(platform::FifoWriter::pathFor("front"), "\\\\.\\pipe\\front");
    const HANDLE server = servePipe("orv_progress_unit");
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    orv::ProgressPipe pipe("orv_progress_unit");
    ASSERT_TRUE(pipe.open());
    // A second client finds the only instance busy: no channel for it.
    orv::ProgressPipe busy("orv_progress_unit");
    EXPECT_FALSE(busy.open());

    for (float percent : {25.0F, 50.0F, 75.0F, 100.0F}) pipe.sendProgress(percent);
    unsigned char bytes[64];
    DWORD got = 0;
    ASSERT_NE(::ReadFile(server, bytes, sizeof bytes, &got, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), got),
              testing_support::progressBytes({25.0F, 50.0F, 75.0F, 100.0F}));
    // A front end that goes away must not end the run.
    ::CloseHandle(server);
    pipe.sendProgress(10.0F);
    pipe.close();

    orv::ProgressPipe unnamed("");
    EXPECT_FALSE(unnamed.open());
    unnamed.sendProgress(50.0F);  // silently nothing
    orv::ProgressPipe missing("orv_progress_missing");
    EXPECT_FALSE(missing.open());
}

}  // namespace
