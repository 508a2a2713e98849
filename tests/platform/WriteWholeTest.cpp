#include "platform/core/TempFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A pipe takes at most its buffer at a time, so a megabyte goes in many partial writes,
// and a reader taking small pieces makes them smaller still.
TEST(WriteWhole, WritesEveryByteThroughPartialWrites) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string bytes(1 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    std::string read;
    std::thread reader([&] {
        char piece[1000];
        for (ssize_t got; (got = ::read(ends[0], piece, sizeof piece)) > 0;)
            read.append(piece, size_t(got));
    });
    EXPECT_EQ(WriteWhole(ends[1], bytes.data(), bytes.size()), 0);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_TRUE(read == bytes) << read.size() << " bytes read of " << bytes.size();
}

TEST(WriteWhole, GivesTheReasonItStopped) {
    struct CCase {
        const char* path;
        int flags;
        int error;
    };
    const CCase cases[] = {
        {"/dev/full", O_WRONLY, ENOSPC}, // a full device
        {"/dev/null", O_RDONLY, EBADF},  // not open for writing
    };
    for (const CCase& c : cases) {
        int fd = open(c.path, c.flags);
        ASSERT_GE(fd, 0) << c.path;
        EXPECT_EQ(WriteWhole(fd, "text", 4), c.error) << c.path;
        close(fd);
    }
    EXPECT_EQ(WriteWhole(-1, "", 0), 0); // nothing to write is no failure
}

} // namespace
