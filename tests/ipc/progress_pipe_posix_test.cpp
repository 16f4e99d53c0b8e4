/*
 * Tests the POSIX progress channel: a ProgressPipe opens an existing FIFO for writing, and each
 * sendProgress writes one record that the test compares with testing_support::progressBytes. The
 * first test opens the reading end before the writer, sends four percents, reads them back, then
 * closes the reader and sends once more. The second checks that open fails for an empty name, a
 * missing path, a FIFO with no reader and a plain file, and checks how pathFor maps names.
 */
#include "ipc/progress_pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_support.h"

namespace {

TEST(ProgressPipe, SendsTwelveByteMessagesToAListeningFrontEnd) {
    testing_support::TempDir dir;
    const std::string path = dir / "progress";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // O_NONBLOCK lets the reading end open without a writer present; a plain read-only open of a
    // FIFO would block the test here.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    orv::ProgressPipe pipe(path);
    ASSERT_TRUE(pipe.open());
    for (float percent : {25.0F, 50.0F, 75.0F, 100.0F}) pipe.sendProgress(percent);

    unsigned char bytes[64];
    // All four records were written before this read, so they sit in the FIFO together and one
    // read of 64 bytes returns them all.
    const auto got = ::read(reader, bytes, sizeof bytes);
    ASSERT_GE(got, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(got)),
              testing_support::progressBytes({25.0F, 50.0F, 75.0F, 100.0F}));
    // A front end that goes away must not end the run.
    ::close(reader);
    pipe.sendProgress(10.0F);
    pipe.close();
}

TEST(ProgressPipe, NoNameNoFifoOrNoReaderMeansNoChannel) {
    testing_support::TempDir dir;
    orv::ProgressPipe unnamed("");
    EXPECT_FALSE(unnamed.open());
    unnamed.sendProgress(50.0F);  // silently nothing

    orv::ProgressPipe missing(dir / "missing");
    EXPECT_FALSE(missing.open());

    const std::string path = dir / "noreader";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    orv::ProgressPipe noReader(path);
    // The FIFO exists but nobody has it open for reading, and open reports false.
    EXPECT_FALSE(noReader.open());

    testing_support::writeFile(dir / "plain", "");
    orv::ProgressPipe plainFile(dir / "plain");
    EXPECT_FALSE(plainFile.open());

    // A bare name is placed under /tmp, while an absolute path is kept as given.
    EXPECT_EQ(platform::FifoWriter::pathFor("front"), "/tmp/front");
    EXPECT_EQ(platform::FifoWriter::pathFor("/run/x/front"), "/run/x/front");
}

}  // namespace
