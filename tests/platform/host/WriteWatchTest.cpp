// The write watch: every write to a watched file is seen, by whoever and however it is made (in place,
// at the same size, within the same second), and nothing else is taken for one.
#include "host/WriteWatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::host::WriteWatch;

namespace {

class WriteWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pelmora-watch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        for (const char* name : {"store.db", "store.db-wal"}) {
            std::ofstream(dir / name) << "0123456789abcdef";
            files.push_back(dir / name);
        }
    }
    void TearDown() override { fs::remove_all(dir); }

    static int openFds()
    {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    }

    fs::path dir;
    std::vector<fs::path> files;
};

TEST_F(WriteWatchTest, EveryKindOfWriteIsSeenOnceAndNothingElseCounts)
{
    auto watch = WriteWatch::open(files);
    ASSERT_TRUE(watch);
    EXPECT_FALSE(watch->changed());

    // Looking at the files is not writing them.
    for (const auto& file : files) {
        const int fd = ::open(file.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        char buffer[16];
        EXPECT_EQ(::pread(fd, buffer, sizeof buffer, 0), 16);
        ::close(fd);
    }
    EXPECT_FALSE(watch->changed());

    const struct {
        const char* what;
        int file;
        void (*write)(int fd);
    } cases[] = {
        // The same bytes at the same place: size and contents as before, and within the same second.
        {"the same bytes rewritten in place", 1, [](int fd) { ASSERT_EQ(::pwrite(fd, "0123", 4, 0), 4); }},
        {"other bytes in place", 1, [](int fd) { ASSERT_EQ(::pwrite(fd, "WXYZ", 4, 8), 4); }},
        {"appended", 0, [](int fd) { ASSERT_EQ(::pwrite(fd, "more", 4, 16), 4); }},
        {"truncated to nothing", 1, [](int fd) { ASSERT_EQ(::ftruncate(fd, 0), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = ::open(files[c.file].c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        c.write(fd);
        ::close(fd);
        EXPECT_TRUE(watch->changed());
        EXPECT_FALSE(watch->changed());  // taken off the queue
        EXPECT_TRUE(watch->armed());
    }
}

TEST_F(WriteWatchTest, AnotherProcessesWriteIsSeen)
{
    auto watch = WriteWatch::open(files);
    ASSERT_TRUE(watch);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(files[1].c_str(), O_WRONLY);
        _exit(fd >= 0 && ::pwrite(fd, "0", 1, 0) == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(watch->changed());
}

TEST_F(WriteWatchTest, AFileDeletedOrMovedAwayDisarmsTheWatchForGood)
{
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved" : "deleted");
        std::ofstream(files[1]) << "x";
        auto watch = WriteWatch::open(files);
        ASSERT_TRUE(watch);
        if (moved)
            fs::rename(files[1], dir / "elsewhere");
        else
            fs::remove(files[1]);
        EXPECT_TRUE(watch->changed());
        EXPECT_FALSE(watch->armed());
        EXPECT_TRUE(watch->changed());  // it can no longer vouch for anything
    }
}

TEST_F(WriteWatchTest, AFileThatCannotBeWatchedGivesNoWatchAndLeavesNothingOpen)
{
    const int before = openFds();
    EXPECT_FALSE(WriteWatch::open({files[0], dir / "missing"}));
    EXPECT_EQ(openFds(), before);
    {
        auto watch = WriteWatch::open(files);
        ASSERT_TRUE(watch);
        EXPECT_EQ(openFds(), before + 1);
    }
    EXPECT_EQ(openFds(), before);
}

}  // namespace
