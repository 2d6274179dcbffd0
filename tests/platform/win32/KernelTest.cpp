// kernel32's memory status, tick, version and directories, with memory figures from a meminfo file.
#include "platform/PrefixFixture.h"

#include "host/Memory.h"
#include "host/Version.h"
#include "win32/Kernel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fs = std::filesystem;
using pelmora_test::writeAll;

namespace {

// Runs the kernel calls against a fresh prefix with a clock, a version and memory figures under
// the test's control. The memory figures come from a file in the test's own directory, which a
// test may rewrite between two calls.
class KernelFunctions : public pelmora_test::FreshPrefix {
protected:
    void SetUp() override
    {
        // The base comes first, since temp() and the machine copied below belong to its set-up.
        FreshPrefix::SetUp();
        fs::create_directories(temp() / "proc");
        m_memory = std::make_unique<platform::host::HostMemoryInfo>(temp() / "proc");
        // Starts from a copy of the installed machine, so that only three services are replaced
        // and the others stay as they were.
        platform::Machine m = platform::machine();
        m.memory = m_memory.get();
        m.clock = &m_clock;
        m.version = &m_version;
        platform::installMachine(m);
    }
    // Takes kilobytes, the unit of the file. Free memory is written as both MemFree and
    // MemAvailable, so the results do not depend on which of the two is read.
    void setMeminfo(std::uint64_t totalKb, std::uint64_t freeKb, std::uint64_t swapTotalKb = 0,
                    std::uint64_t swapFreeKb = 0)
    {
        writeAll(temp() / "proc" / "meminfo",
                 "MemTotal: " + std::to_string(totalKb) + " kB\nMemFree: " + std::to_string(freeKb) +
                     " kB\nMemAvailable: " + std::to_string(freeKb) + " kB\nSwapTotal: " +
                     std::to_string(swapTotalKb) + " kB\nSwapFree: " + std::to_string(swapFreeKb) + " kB\n");
    }

    // Time stands still unless a test sets it.
    struct Clock : platform::Clock {
        DWORD now = 0;
        DWORD tickCount() override { return now; }
    } m_clock;
    platform::host::HostVersion m_version;
    std::unique_ptr<platform::host::HostMemoryInfo> m_memory;
};

TEST_F(KernelFunctions, GlobalMemoryStatusSaturatesAbove4GB)
{
    // The table counts in kB, so kb * kb of them make 1 GB.
    const std::uint64_t kb = 1024;
    const struct {
        std::uint64_t totalKb, freeKb, swapTotalKb, swapFreeKb;
        // Rows two and three show the rounding and the limit. With 21 of 24 GB used the load is
        // 87.5, cut to 87. 4 GB less 1 kB is 0x100000000 - 0x400 = 0xFFFFFC00, the largest figure
        // here that still fits. The last row has a total of zero, where the load must be 0 and not
        // a division by zero.
        DWORD total, avail, pageTotal, pageFree, load;
    } cases[] = {
        // 64 MB exactly stays exact; the load is the used share in whole percent.
        {65536, 16384, 131072, 65536, 64u << 20, 16u << 20, 128u << 20, 64u << 20, 75},
        // 24 GB: the total no longer fits and reads 0xFFFFFFFF; 3 GB free still fits.
        {24 * kb * kb, 3 * kb * kb, 0, 0, 0xFFFFFFFF, 3u << 30, 0, 0, 87},
        // 4 GB exactly is one more than 32 bits hold; 4 GB less 1 kB fits.
        {4 * kb * kb, 4 * kb * kb - 1, 8 * kb * kb, 4 * kb * kb, 0xFFFFFFFF, 0xFFFFFC00, 0xFFFFFFFF, 0xFFFFFFFF,
         0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Rewritten for each row with the same HostMemoryInfo in place, so the figures must be
        // read anew at each call and not kept.
        setMeminfo(c.totalKb, c.freeKb, c.swapTotalKb, c.swapFreeKb);
        MEMORYSTATUS m;
        // Filled with a marker so that a field the call forgets to write cannot pass as zero.
        std::memset(&m, 0xbd, sizeof m);
        m.dwLength = sizeof m;
        GlobalMemoryStatus(&m);
        EXPECT_EQ(m.dwLength, 32u);
        EXPECT_EQ(m.dwTotalPhys, c.total) << c.totalKb;
        EXPECT_EQ(m.dwAvailPhys, c.avail) << c.totalKb;
        EXPECT_EQ(m.dwTotalPageFile, c.pageTotal) << c.totalKb;
        EXPECT_EQ(m.dwAvailPageFile, c.pageFree) << c.totalKb;
        EXPECT_EQ(m.dwMemoryLoad, c.load) << c.totalKb;
        // The virtual figures are the same in every row, whatever the file says.
        EXPECT_EQ(m.dwTotalVirtual, 0x7FFE0000u);
        EXPECT_EQ(m.dwAvailVirtual, 0x7FFE0000u);
    }
}

TEST_F(KernelFunctions, GlobalMemoryStatusWithoutFiguresReadsEmpty)
{
    writeAll(temp() / "proc" / "meminfo", "damaged\n");
    MEMORYSTATUS m;
    std::memset(&m, 0xbd, sizeof m);
    // dwLength still holds the marker here, yet the call succeeds and sets it to 32: this older
    // form does not check the size, unlike the Ex form.
    GlobalMemoryStatus(&m);
    EXPECT_EQ(m.dwLength, 32u);
    EXPECT_EQ(m.dwTotalPhys, 0u);
    EXPECT_EQ(m.dwAvailPhys, 0u);
    EXPECT_EQ(m.dwMemoryLoad, 0u);
    GlobalMemoryStatus(nullptr);  // nothing to fill, and no crash
}

TEST_F(KernelFunctions, GlobalMemoryStatusExKeeps64Bits)
{
    // The shifts are in kB, so 24 << 20 of them are 24 << 30 bytes. None of these figures is cut
    // to 32 bits.
    setMeminfo(24ull << 20, 3ull << 20, 1ull << 20, 1ull << 19);
    MEMORYSTATUSEX m;
    std::memset(&m, 0xbd, sizeof m);
    m.dwLength = sizeof m;
    ASSERT_EQ(GlobalMemoryStatusEx(&m), TRUE);
    EXPECT_EQ(m.dwLength, 64u);
    EXPECT_EQ(m.ullTotalPhys, 24ull << 30);
    EXPECT_EQ(m.ullAvailPhys, 3ull << 30);
    EXPECT_EQ(m.ullTotalPageFile, 1ull << 30);
    EXPECT_EQ(m.ullAvailPageFile, 1ull << 29);
    EXPECT_EQ(m.dwMemoryLoad, 87u);

    std::memset(&m, 0xbd, sizeof m);
    // A wrong size is refused before anything is written, so the marker must survive in the
    // record.
    m.dwLength = 32;
    EXPECT_EQ(GlobalMemoryStatusEx(&m), FALSE);
    EXPECT_EQ(m.ullTotalPhys, 0xbdbdbdbdbdbdbdbdull);
    EXPECT_EQ(GlobalMemoryStatusEx(nullptr), FALSE);
    writeAll(temp() / "proc" / "meminfo", "");
    // The size is right again, so the failure can only come from the empty file. The older call
    // reports zeros in that case because it has no result to fail with.
    m.dwLength = 64;
    EXPECT_EQ(GlobalMemoryStatusEx(&m), FALSE);
}

TEST_F(KernelFunctions, TickCountAndVersionComeFromTheMachine)
{
    // A tick with the top bit set must come through as it is, with all 32 bits.
    m_clock.now = 0xFFFFFFF0u;
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);

    OSVERSIONINFOA v;
    std::memset(&v, 0xbd, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
    // Five DWORDs and a text of 128 characters make 148 bytes.
    ASSERT_EQ(sizeof v, 148u);
    ASSERT_EQ(GetVersionExA(&v), TRUE);
    EXPECT_EQ(v.dwOSVersionInfoSize, 148u);
    EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_STREQ(v.szCSDVersion, "");

    std::memset(&v, 0xbd, sizeof v);
    v.dwOSVersionInfoSize = 156;
    EXPECT_EQ(GetVersionExA(&v), FALSE);
    EXPECT_EQ(v.dwPlatformId, 0xbdbdbdbdu);
    EXPECT_EQ(GetVersionExA(nullptr), FALSE);

    // An empty machine has neither clock nor version: the tick reads 0 and the version call fails.
    platform::installMachine(platform::Machine{});
    EXPECT_EQ(GetTickCount(), 0u);
    // Put back to the right size, so that the missing service is the only reason left to fail.
    v.dwOSVersionInfoSize = sizeof v;
    EXPECT_EQ(GetVersionExA(&v), FALSE);
}

TEST_F(KernelFunctions, CurrentDirectoryInWindowsForm)
{
    // The current directory belongs to the whole process, so it is put back before the test ends.
    const fs::path saved = fs::current_path();
    fs::create_directories(prefix().driveC() / "Program Files" / "Pelmora");
    fs::current_path(prefix().driveC() / "Program Files" / "Pelmora");
    const std::string expected = "C:\\Program Files\\Pelmora";  // 24 characters
    char buf[64];

    std::memset(buf, 0xbd, sizeof buf);
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 24u);
    // 26 characters cover the text, its NUL and the first byte after it, which must be untouched.
    // The length is given explicitly because a plain literal would end at the NUL.
    EXPECT_EQ(std::string(buf, 26), expected + std::string("\0\xbd", 2));
    // Exactly room for the text and its NUL.
    std::memset(buf, 0xbd, sizeof buf);
    // On success the count leaves out the NUL, while the size needed, returned when the buffer is
    // too small, includes it: 24 against 25.
    EXPECT_EQ(GetCurrentDirectoryA(25, buf), 24u);
    EXPECT_EQ(std::string(buf, 25), expected + std::string("\0", 1));
    // One short: the size needed, NUL included, and the buffer untouched.
    std::memset(buf, 0xbd, sizeof buf);
    EXPECT_EQ(GetCurrentDirectoryA(24, buf), 25u);
    EXPECT_EQ(buf[0], '\xbd');
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), 25u);

    fs::current_path(temp());
    // Read back from the system instead of using temp(), since the path may differ once links are
    // resolved. A directory outside drive C is named from the host's root as Z:.
    const std::string host = fs::current_path().string();
    const DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    fs::current_path(saved);
    std::string windows = "Z:" + host;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    EXPECT_EQ(std::string(buf, n), windows);
}

TEST_F(KernelFunctions, WindowsDirectory)
{
    char buf[16];
    std::memset(buf, 0xbd, sizeof buf);
    // The buffer comes first and the size second, the reverse of GetCurrentDirectoryA. The count
    // rule is the same: 10 characters, 11 with the NUL.
    EXPECT_EQ(GetWindowsDirectoryA(buf, sizeof buf), 10u);
    EXPECT_EQ(std::string(buf, 12), std::string("C:\\WINDOWS\0\xbd", 12));
    std::memset(buf, 0xbd, sizeof buf);
    EXPECT_EQ(GetWindowsDirectoryA(buf, 10), 11u);
    EXPECT_EQ(buf[0], '\xbd');
    EXPECT_EQ(GetWindowsDirectoryA(buf, 11), 10u);
    EXPECT_STREQ(buf, "C:\\WINDOWS");
}

}  // namespace
