// Whole writes: a descriptor that takes the bytes in pieces (a pipe holds 64 KiB) still
// gets all of them, in order, and a failed write reports its errno.
#include "posix/file_descriptor.h"
#include "posix/write_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TEST(WriteAll, PassesEveryByteThroughPartialWrites) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    posix::FileDescriptor readEnd(ends[0]), writeEnd(ends[1]);
    std::vector<uint8_t> bytes(300000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);

    std::vector<uint8_t> received;
    std::thread reader([&] {
        uint8_t chunk[4096];
        for (ssize_t n; (n = ::read(readEnd.get(), chunk, sizeof chunk)) > 0;)
            received.insert(received.end(), chunk, chunk + n);
    });
    const int error = posix::writeAll(writeEnd.get(), bytes);
    writeEnd.close();
    reader.join();
    EXPECT_EQ(error, 0);
    EXPECT_EQ(received, bytes);
}

TEST(WriteAll, ReportsTheFailedWritesErrno) {
    const std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(posix::writeAll(-1, bytes), EBADF);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    posix::FileDescriptor readEnd(ends[0]), writeEnd(ends[1]);
    EXPECT_EQ(posix::writeAll(readEnd.get(), bytes), EBADF) << "the read end takes no bytes";
    EXPECT_EQ(posix::writeAll(writeEnd.get(), {}), 0) << "nothing to write";
}

} // namespace
