// meminfo parsing on a folder laid out like /proc, and the real one.
#include "platform/PrefixFixture.h"

#include "host/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;
using pelmora_test::TempDir;
using pelmora_test::writeAll;

namespace {

// Rewrites the file in place: the reader keeps its descriptor open, as on /proc.
void rewriteInPlace(const fs::path& file, const std::string& text)
{
    // Mode r+ keeps the existing file and writes from its start; a rename would put another file
    // in its place, which the open descriptor would not see.
    std::FILE* f = std::fopen(file.c_str(), "r+");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
    // The flush goes before this because ftruncate acts on the descriptor, beneath stdio's buffer.
    // Without the cut, a shorter text would be followed by the tail of the old one.
    ASSERT_EQ(::ftruncate(::fileno(f), static_cast<off_t>(text.size())), 0);
    std::fclose(f);
}

// Free, available and cached memory all differ, so a figure taken from the wrong line shows up.
const char* const kMeminfo = "MemTotal:       24576000 kB\n"
                             "MemFree:         1024000 kB\n"
                             "MemAvailable:   12000000 kB\n"
                             "Buffers:          300000 kB\n"
                             "Cached:          9000000 kB\n"
                             "SwapCached:            0 kB\n"
                             "SwapTotal:       2097148 kB\n"
                             "SwapFree:        1048576 kB\n"
                             "HugePages_Total:       0\n";

TEST(HostMemoryInfo, ReadsTheFiguresInBytes)
{
    TempDir dir;
    writeAll(dir.path() / "meminfo", kMeminfo);
    platform::host::HostMemoryInfo memory(dir.path());
    platform::MemoryFigures f;
    ASSERT_TRUE(memory.query(f));
    // 24576000 kB is 25165824000 bytes, more than 32 bits hold, hence the ull factors.
    EXPECT_EQ(f.totalPhys, 24576000ull * 1024);
    EXPECT_EQ(f.availPhys, 1024000ull * 1024);  // free pages: the cache counts as used
    EXPECT_EQ(f.memAvailable, 12000000ull * 1024);
    EXPECT_EQ(f.totalPageFile, 2097148ull * 1024);
    EXPECT_EQ(f.availPageFile, 1048576ull * 1024);

    // Each query reads the file again from its start.
    rewriteInPlace(dir.path() / "meminfo", "MemTotal: 65536 kB\nMemFree: 8192 kB\n");
    // The same reader sees the new text: 65536 kB is 64 MiB and 8192 kB is 8 MiB.
    ASSERT_TRUE(memory.query(f));
    EXPECT_EQ(f.totalPhys, 64ull << 20);
    EXPECT_EQ(f.availPhys, 8ull << 20);
}

// One text for the parser. The expected figures stand in the order total, free, available, swap
// total, swap free, and count only where ok is true.
struct ParseCase {
    const char* name;
    const char* text;
    bool ok;
    platform::MemoryFigures expected;
};

TEST(HostMemoryInfo, ParsesRobustly)
{
    const std::uint64_t k = 1024;
    // MemTotal is the one line that must be there. A missing MemFree or swap line gives 0, a
    // missing MemAvailable takes the value of MemFree, and a MemTotal that is not a plain number
    // fails the whole parse, as does 99999999999999999999, which is beyond 64 bits.
    const ParseCase cases[] = {
        {"no swap lines",
         "MemTotal: 100 kB\nMemFree: 50 kB\nMemAvailable: 70 kB\n",
         true,
         {100 * k, 50 * k, 70 * k, 0, 0}},
        {"no MemAvailable (old kernels): free pages stand in",
         "MemTotal: 100 kB\nMemFree: 50 kB\n",
         true,
         {100 * k, 50 * k, 50 * k, 0, 0}},
        {"order and unknown lines do not matter",
         "Foo: 1 kB\nSwapFree: 3 kB\nMemFree: 2 kB\nMemTotal: 9 kB\n",
         true,
         {9 * k, 2 * k, 2 * k, 0, 3 * k}},
        {"first line of a name wins", "MemTotal: 9 kB\nMemTotal: 8 kB\n", true, {9 * k, 0, 0, 0, 0}},
        {"no final newline", "MemTotal: 9 kB", true, {9 * k, 0, 0, 0, 0}},
        {"tabs", "MemTotal:\t9\tkB\n", true, {9 * k, 0, 0, 0, 0}},
        {"a name that merely starts alike", "MemTotalX: 5 kB\nMemTotal: 9 kB\n", true, {9 * k, 0, 0, 0, 0}},
        {"empty", "", false, {}},
        {"no MemTotal", "MemFree: 50 kB\n", false, {}},
        {"garbage", "\x01\x02\xff\n\n::::\n", false, {}},
        {"damaged number", "MemTotal: 12x kB\nMemFree: 1 kB\n", false, {}},
        {"no number", "MemTotal: kB\n", false, {}},
        {"negative", "MemTotal: -5 kB\n", false, {}},
        {"overflowing", "MemTotal: 99999999999999999999 kB\n", false, {}},
    };
    for (const ParseCase& c : cases) {
        // Filled with 1 to 5 beforehand to show two rules: a failed parse leaves the caller's
        // figures as they were, and a successful one overwrites all five, with 0 where the text
        // offers nothing.
        platform::MemoryFigures f{1, 2, 3, 4, 5};
        const std::string text = c.text;
        EXPECT_EQ(platform::host::HostMemoryInfo::parse(text.data(), text.size(), f), c.ok) << c.name;
        const platform::MemoryFigures want = c.ok ? c.expected : platform::MemoryFigures{1, 2, 3, 4, 5};
        EXPECT_EQ(f.totalPhys, want.totalPhys) << c.name;
        EXPECT_EQ(f.availPhys, want.availPhys) << c.name;
        EXPECT_EQ(f.memAvailable, want.memAvailable) << c.name;
        EXPECT_EQ(f.totalPageFile, want.totalPageFile) << c.name;
        EXPECT_EQ(f.availPageFile, want.availPageFile) << c.name;
    }
}

TEST(HostMemoryInfo, AMissingFileFailsUntilItAppears)
{
    TempDir dir;
    // Constructed while the file does not exist, so the later query succeeds only if a failed open
    // is tried again.
    platform::host::HostMemoryInfo memory(dir.path());
    platform::MemoryFigures f;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(memory.query(f));
    testing::internal::GetCapturedStderr();
    writeAll(dir.path() / "meminfo", kMeminfo);
    EXPECT_TRUE(memory.query(f));
}

// A file written anew and renamed over the old one, as tests and users replace files atomically, is
// read from the next query on.
TEST(HostMemoryInfo, AFileRenamedOverTheOldOneIsReadFromTheNextQuery)
{
    TempDir dir;
    writeAll(dir.path() / "meminfo", kMeminfo);
    platform::host::HostMemoryInfo memory(dir.path());
    platform::MemoryFigures f;
    ASSERT_TRUE(memory.query(f));
    EXPECT_EQ(f.availPhys, 1024000ull * 1024);
    // Two rounds, so that noticing one replacement is not enough: the reader must see the file
    // change again after it has switched.
    for (const char* freeKb : {"2048000", "4096"}) {
        SCOPED_TRACE(freeKb);
        // Written beside the target because a rename replaces a file in one step only within a
        // file system. A descriptor kept from before would still read the old file and give
        // 1024000 kB.
        writeAll(dir.path() / "meminfo.new", std::string("MemTotal: 24576000 kB\nMemFree: ") + freeKb + " kB\n");
        fs::rename(dir.path() / "meminfo.new", dir.path() / "meminfo");
        ASSERT_TRUE(memory.query(f));
        EXPECT_EQ(f.availPhys, std::stoull(freeKb) * 1024);
    }
    // Removed: no figures (not the last ones read), until a file is there again.
    fs::remove(dir.path() / "meminfo");
    testing::internal::CaptureStderr();
    // An open descriptor outlives the removal of the file's name, so the query has to look at the
    // path to know that the file has gone.
    EXPECT_FALSE(memory.query(f));
    testing::internal::GetCapturedStderr();
    writeAll(dir.path() / "meminfo", kMeminfo);
    ASSERT_TRUE(memory.query(f));
    EXPECT_EQ(f.availPhys, 1024000ull * 1024);
}

// A PELMORA_PROC folder that is missing, or a meminfo without figures, is reported once, not on
// every tick.
TEST(HostMemoryInfo, AnUnreadableFileIsReportedOnce)
{
    TempDir dir;
    const struct {
        const char* what;
        fs::path folder;
        const char* content;  // nullptr: no file
        const char* reason;
    } cases[] = {
        {"missing folder", dir.path() / "nowhere", nullptr, "No such file or directory"},
        {"no figures", dir.path(), "Nothing: 1 kB\n", "no readable MemTotal line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.content)
            writeAll(c.folder / "meminfo", c.content);
        platform::host::HostMemoryInfo memory(c.folder);
        platform::MemoryFigures f;
        testing::internal::CaptureStderr();
        for (int tick = 0; tick < 3; ++tick)
            EXPECT_FALSE(memory.query(f));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find((c.folder / "meminfo").string()), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

TEST(HostMemoryInfo, ALargeFileIsReadUpToItsLastWholeLine)
{
    TempDir dir;
    std::string text = std::string(kMeminfo);
    // The real lines come first and the padding follows, 14 bytes a line, up to at least 20000
    // bytes, so that a cut falls among the padding and SwapFree, on the eighth line, is still
    // found.
    while (text.size() < 20000)
        text += "Padding: 1 kB\n";
    writeAll(dir.path() / "meminfo", text);
    platform::host::HostMemoryInfo memory(dir.path());
    platform::MemoryFigures f;
    ASSERT_TRUE(memory.query(f));
    EXPECT_EQ(f.availPageFile, 1048576ull * 1024);
}

TEST(HostMemoryInfo, ProcFolderFollowsTheEnvironment)
{
    {
        pelmora_test::ScopedEnv env("PELMORA_PROC", "/somewhere/proc");
        EXPECT_EQ(platform::host::HostMemoryInfo::procDir(), fs::path("/somewhere/proc"));
    }
    // Without a value the variable is unset for this scope, which leaves the default folder.
    pelmora_test::ScopedEnv env("PELMORA_PROC", std::nullopt);
    EXPECT_EQ(platform::host::HostMemoryInfo::procDir(), fs::path("/proc"));
}

TEST(HostMemoryInfo, ReadsTheRealMachine)
{
    // The values differ from machine to machine, so only their relations are checked; the last one
    // also holds without swap, where both figures are 0.
    platform::host::HostMemoryInfo memory("/proc");
    platform::MemoryFigures f;
    ASSERT_TRUE(memory.query(f));
    EXPECT_GT(f.totalPhys, 0u);
    EXPECT_LE(f.availPhys, f.totalPhys);
    EXPECT_LE(f.memAvailable, f.totalPhys);
    EXPECT_LE(f.availPageFile, f.totalPageFile);
}

}  // namespace
