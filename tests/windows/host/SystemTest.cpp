// The system's figures as Windows reports them, the real VirtualAlloc with its trace, the processor
// gate over the performance data, and the calls that must reach their seam and never the machine.
#include "HostFixture.h"

#include "bridge/System.h"
#include "common/CpuLoadSampler.h"
#include "host/windows/Clipboard.h"
#include "host/windows/PerformanceData.h"
#include "host/windows/Power.h"
#include "host/windows/ProcessList.h"
#include "host/windows/ProcessStarter.h"
#include "host/windows/System.h"
#include "host/windows/VirtualMemory.h"
#include "host/PerformanceBlock.h"
#include "win32/Kernel.h"
#include "win32/Memory.h"
#include "win32/Power.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>

namespace {

using namespace platform::host;
using windows_host_test::InstalledMachine;
using windows_host_test::TraceFile;

// The 64-bit type matters: 24576 * kMiB is 25769803776 bytes, which no longer fits in 32 bits.
constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(WindowsSystemTest, FiguresAreWindowsOwn)
{
    WindowsMemoryInfo memory;
    WindowsClock clock;
    WindowsVersion version;
    platform::Machine m;
    m.memory = &memory;
    m.clock = &clock;
    m.version = &version;
    // Declared after the services whose addresses are in m, so it is destroyed before them.
    InstalledMachine installed(m);

    MEMORYSTATUSEX status{};
    // The caller must fill in dwLength before the call, since Windows uses it to tell which form
    // of the structure it was given.
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    // The same figures taken straight through the bridge. Only the total is compared exactly,
    // because the available amounts can change between the two calls and are held to ranges
    // instead.
    platform::bridge::MemoryStatus real;
    ASSERT_TRUE(platform::bridge::memoryStatus(real));
    EXPECT_EQ(status.ullTotalPhys, real.totalPhys);
    EXPECT_GT(status.ullTotalPhys, 256 * kMiB);
    EXPECT_GT(status.ullAvailPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_GE(status.ullTotalPageFile, status.ullAvailPageFile);

    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    // The fill has no zero byte in it, so the string comparison below holds only if GetVersionExA
    // wrote the terminator itself, even for an empty service pack.
    std::memset(info.szCSDVersion, 0xbd, sizeof info.szCSDVersion);
    ASSERT_TRUE(GetVersionExA(&info));
    platform::bridge::Version v;
    ASSERT_TRUE(platform::bridge::version(v));
    EXPECT_EQ(info.dwMajorVersion, v.major);
    EXPECT_EQ(info.dwMinorVersion, v.minor);
    EXPECT_EQ(info.dwBuildNumber, v.build);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(std::string(info.szCSDVersion), v.servicePack);
    EXPECT_TRUE(version.hasExport("GlobalMemoryStatusEx"));
    EXPECT_FALSE(version.hasExport("NoSuchExportOfKernel32"));

    // Both tick counts are DWORD, so the difference stays right even if the counter wraps to zero
    // between them. The lower bound is less than the 50 ms slept because a tick count may advance
    // in steps of several milliseconds; the upper one only allows for a busy machine.
    const DWORD before = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const DWORD elapsed = GetTickCount() - before;
    EXPECT_GE(elapsed, 40u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(WindowsSystemTest, AMachineOfFixedFiguresCommitsNoMoreThanItsFileSays)
{
    windows_host_test::TempDir proc;
    {
        // This block ends before the variable is set below, so the two ScopedEnv objects for one
        // name never overlap. Without the variable the path is empty, which means no fixed
        // figures.
        windows_host_test::ScopedEnv unset("PELMORA_PROC", std::nullopt);
        EXPECT_EQ(WindowsMemoryInfo::fixedFigures(), std::filesystem::path());
    }
    windows_host_test::ScopedEnv fixed("PELMORA_PROC", proc.path().string());
    // The path is put together from the variable alone: the file does not exist yet when this is
    // checked.
    ASSERT_EQ(WindowsMemoryInfo::fixedFigures(), proc.path() / "meminfo");
    // In MiB the file says 4096 total, 10 free, 512 available, 1024 swap and 64 swap free. The
    // page file figures below are sums: 4096 + 1024 = 5120 in total and 512 + 64 = 576 available.
    // Available physical memory follows MemFree (10), not MemAvailable (512).
    std::ofstream(proc.path() / "meminfo") << "MemTotal:       4194304 kB\nMemFree:          10240 kB\n"
                                              "MemAvailable:    524288 kB\nSwapTotal:       1048576 kB\n"
                                              "SwapFree:         65536 kB\n";
    WindowsMemoryInfo memory(WindowsMemoryInfo::fixedFigures());
    // The commit limit draws on the same figures object as GlobalMemoryStatusEx, so 576 - 256
    // leaves the 320 MiB expected below.
    WindowsVirtualMemory vm(&memory);
    platform::Machine m;
    m.memory = &memory;
    m.virtualMemory = &vm;
    InstalledMachine installed(m);

    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(status.ullTotalPhys, 4096 * kMiB);
    EXPECT_EQ(status.ullAvailPhys, 10 * kMiB);
    EXPECT_EQ(status.ullTotalPageFile, 5120 * kMiB);
    EXPECT_EQ(status.ullAvailPageFile, 576 * kMiB);
    // What is left to commit, less the 256 MB reserve.
    EXPECT_EQ(GetLargestCommitSize(), 320 * kMiB);

    // A file that is gone or holds no figures gives none.
    std::ofstream(proc.path() / "meminfo") << "nothing\n";
    // The same objects now fail, so the file is read again at each query and no earlier figures
    // are kept. With no figures the largest commit is 0, not unlimited.
    EXPECT_FALSE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(GetLargestCommitSize(), 0u);
    std::filesystem::remove(proc.path() / "meminfo");
    EXPECT_FALSE(GlobalMemoryStatusEx(&status));
}

// Answers every query with the figures it was built with, so the commit limit can be checked
// against chosen numbers whatever the memory of the machine the test runs on.
class FixedMemory : public platform::MemoryInfo {
public:
    explicit FixedMemory(platform::MemoryFigures figures) : m_figures(figures) {}
    bool query(platform::MemoryFigures& figures) override
    {
        figures = m_figures;
        return true;
    }

private:
    platform::MemoryFigures m_figures;
};

TEST(WindowsVirtualMemoryTest, KeepsTheReserveBelowWhatWindowsLeavesToCommit)
{
    struct Case {
        std::uint64_t totalPhys, availPageFile, largest;
    };
    // At 4096 MiB, 2 % would be only 81.92 MiB and the 256 MiB reserve applies; at 24576 MiB, 2 %
    // is 491.52 MiB and takes its place. The division is in whole bytes, 25769803776 / 50 =
    // 515396075, and the result must match to the byte. The last two rows have exactly the reserve
    // left and less than it: both must give 0, where a plain unsigned subtraction would wrap to a
    // huge size in the last.
    const Case cases[] = {
        {4096 * kMiB, 1024 * kMiB, 768 * kMiB},            // 256 MB reserve
        {24576 * kMiB, 20000 * kMiB, 20000 * kMiB - 24576 * kMiB / 50},  // 2 % of the memory
        {4096 * kMiB, 256 * kMiB, 0},
        {4096 * kMiB, 100 * kMiB, 0},
    };
    for (const Case& c : cases) {
        platform::MemoryFigures f;
        f.totalPhys = c.totalPhys;
        f.availPageFile = c.availPageFile;
        f.memAvailable = f.availPhys = c.totalPhys;  // physical memory alone admits nothing
        EXPECT_EQ(WindowsVirtualMemory::largestAdmitted(f), c.largest);
        FixedMemory memory(f);
        WindowsVirtualMemory vm(&memory);
        EXPECT_EQ(vm.largestCommit(), c.largest);
        // Where nothing is admitted, even one MiB must be refused. The other rows are not tried,
        // so the test never asks Windows for gigabytes.
        if (c.largest == 0) {
            EXPECT_EQ(vm.commit(kMiB), nullptr);
        }
    }
    // A commit of exactly what is admitted is made, one byte more is not, and nothing is no block.
    platform::MemoryFigures f;
    f.totalPhys = 4096 * kMiB;
    // 257 MiB less the 256 MiB reserve admits exactly 1 MiB, which puts the limit between kMiB and
    // kMiB + 1.
    f.availPageFile = 257 * kMiB;
    FixedMemory memory(f);
    WindowsVirtualMemory vm(&memory);
    EXPECT_EQ(vm.commit(kMiB + 1), nullptr);
    EXPECT_EQ(vm.commit(0), nullptr);
    void* block = vm.commit(kMiB);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(vm.release(block));
}

TEST(WindowsVirtualMemoryTest, CommitsARealBlockWithItsTraceLines)
{
    WindowsMemoryInfo memory;
    WindowsVirtualMemory vm(&memory);
    platform::Machine m;
    m.memory = &memory;
    m.virtualMemory = &vm;
    InstalledMachine installed(m);
    // Opened before the first traced call, because the number and order of the lines are checked
    // at the end.
    TraceFile trace;

    // A precondition of the test: the machine must have 64 MiB to commit beyond the reserve, or
    // the allocation below would be refused.
    ASSERT_GE(GetLargestCommitSize(), 64 * kMiB);
    auto* block = static_cast<unsigned char*>(VirtualAlloc(nullptr, 64 * kMiB, MEM_COMMIT, PAGE_READWRITE | PAGE_NOCACHE));
    ASSERT_NE(block, nullptr);
    // Zero-filled, and every page of it ours to write.
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[64 * kMiB - 1], 0);
    // One write to each 4096-byte page, 16384 in all, makes Windows back the whole block with
    // memory and not just its ends.
    for (std::uint64_t at = 0; at < 64 * kMiB; at += 4096)
        block[at] = 1;
    // The refused call must leave the block as it was, since the release of its true start has to
    // succeed next. The third call shows that a block is released only once.
    EXPECT_FALSE(VirtualFree(block + 4096, 0, MEM_RELEASE));  // not a block's start
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(block, 0, MEM_RELEASE));

    const std::vector<std::string> lines = trace.lines();
    // One line for GetLargestCommitSize, one for VirtualAlloc and three for VirtualFree; refused
    // calls are traced too. lines[2] is the call with block + 4096 and is not compared.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("GetLargestCommitSize\\(\\) = [0-9]+"))) << lines[0];
    // 67108864 is 64 MiB, 0x1000 is MEM_COMMIT, and 0x204 is PAGE_READWRITE (0x4) with
    // PAGE_NOCACHE (0x200).
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("VirtualAlloc\\(NULL, 67108864, 0x1000, 0x204\\) = 0x[0-9a-f]+")))
        << lines[1];
    // The address is cut from the allocation's own line, three characters past the start of " = ",
    // so the VirtualFree lines must print the pointer in the very same form.
    const std::string address = lines[1].substr(lines[1].find(" = ") + 3);
    EXPECT_EQ(lines[3], "VirtualFree(" + address + ", 0, 0x8000) = 1");
    EXPECT_EQ(lines[4], "VirtualFree(" + address + ", 0, 0x8000) = 0");
}

TEST(WindowsPerformanceDataTest, TheBlockHasAProcessorObjectWhereWindowsHasNone)
{
    WindowsPerformanceData data;
    DWORD size = 0, type = 0;
    // With no buffer the call succeeds and only reports the size needed.
    ASSERT_EQ(data.queryValue("", "238", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    std::vector<BYTE> block(size);
    // The size goes both ways: in, the room in the buffer; out, the bytes needed. Eight bytes are
    // too few, so the call fails but leaves in small the size the next buffer is built from.
    DWORD small = 8;
    EXPECT_EQ(data.queryValue("", "238", &type, block.data(), &small), ERROR_MORE_DATA);
    EXPECT_GE(small, 88u);
    block.resize(small + 4096);  // the real block may have grown meanwhile
    size = static_cast<DWORD>(block.size());
    ASSERT_EQ(data.queryValue("", "238", &type, block.data(), &size), ERROR_SUCCESS);
    // Cut to the bytes really written, so the walk over the objects does not run into the unused
    // room at the end.
    block.resize(size);
    EXPECT_TRUE(WindowsPerformanceData::holdsObject(block, 238));
    EXPECT_EQ(data.openKey(""), ERROR_SUCCESS);
    EXPECT_EQ(data.openKey("x"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(data.queryValue("x", "238", &type, block.data(), &size), ERROR_FILE_NOT_FOUND);

    // The walk over the objects finds the one asked for and nothing else, and stops at a damaged length.
    const BlockTime time;
    EXPECT_FALSE(WindowsPerformanceData::holdsObject(buildProcessorBlock("X", time, {{"_Total", 1}}, false), 238));
    EXPECT_TRUE(WindowsPerformanceData::holdsObject(buildProcessorBlock("X", time, {{"_Total", 1}}, true), 238));
    EXPECT_FALSE(WindowsPerformanceData::holdsObject(buildProcessorBlock("X", time, {{"_Total", 1}}, true), 230));
    // Twenty bytes are too short for the header of a performance data block, so the answer must be
    // no.
    EXPECT_FALSE(WindowsPerformanceData::holdsObject(std::vector<BYTE>(20), 238));
}

TEST(WindowsPerformanceDataTest, TheProcessorGateSeesOneBusyCoreOfTwo)
{
    if (platform::bridge::processorCount() < 2)
        GTEST_SKIP() << "one processor";
    WindowsVersion version;
    WindowsPerformanceData data;
    platform::Machine m;
    m.version = &version;
    m.performanceData = &data;
    InstalledMachine installed(m);

    CpuLoadSamplerStart();
    std::atomic<bool> stop{false};
    // From here to the join there must be no ASSERT: it would return from the test, and destroying
    // a thread that is still joinable ends the process.
    std::thread spinner([&] {
        // volatile keeps the compiler from removing a loop whose result nobody reads.
        volatile std::uint64_t n = 0;
        while (!stop.load(std::memory_order_relaxed))
            n = n + 1;
    });
    // The spinner is already running when the first sample is taken and stops only after the
    // second, so the whole 1.5 seconds between them is busy time.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    TakeCpuSample();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    TakeCpuSample();
    stop = true;
    spinner.join();
    // Read before the sampler is ended. The load is a fraction, with 1.0 for fully busy, not a
    // percentage.
    const double load = ProcessorLoad(0);
    CpuLoadSamplerEnd();
    EXPECT_GT(load, 0.40);
    EXPECT_LE(load, 1.05);
}

// Takes the place of the real power calls and writes down each request, so the test can ask for a
// restart without the machine going down. One method reports success and the other failure, which
// lets the test see both results passed back to the caller.
class RecordedRequests : public PowerRequests {
public:
    bool exitWindows(UINT flags) override
    {
        calls.push_back("exitWindows " + std::to_string(flags));
        return true;
    }
    bool setSystemPowerState(bool suspend, bool force) override
    {
        calls.push_back(std::string("setSystemPowerState ") + (suspend ? "suspend" : "hibernate") +
                        (force ? " force" : ""));
        return false;
    }
    std::vector<std::string> calls;
};

TEST(WindowsPowerTest, TheTokenIsRealAndTheRequestsReachTheSeam)
{
    RecordedRequests requests;
    WindowsPower power(&requests);
    platform::Machine m;
    m.power = &power;
    InstalledMachine installed(m);

    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    ASSERT_NE(token, nullptr);
    TOKEN_PRIVILEGES privileges{};
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid));
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    LUID unknown{};
    EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &unknown));

    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0));
    EXPECT_FALSE(SetSystemPowerState(TRUE, FALSE));
    // EWX_REBOOT (2) with EWX_FORCE (4) gives the 6. Comparing the whole list also shows that each
    // call made one request and that opening or adjusting the token made none.
    EXPECT_EQ(requests.calls, (std::vector<std::string>{"exitWindows 6", "setSystemPowerState suspend"}));

    EXPECT_TRUE(CloseHandle(token));
    EXPECT_FALSE(CloseHandle(token));
    // Only this process's token opens.
    EXPECT_EQ(power.openProcessToken(reinterpret_cast<HANDLE>(std::intptr_t{0x1234}), TOKEN_QUERY), nullptr);
    // The token was closed above, so its old handle value must be refused here.
    EXPECT_FALSE(power.adjustTokenPrivileges(token, false, &privileges, 0, nullptr, nullptr));
}

TEST(WindowsProcessTest, CommandLinesSurviveTheRuntimesParser)
{
    struct Case {
        std::vector<std::string> args;
        std::wstring line;
    };
    const Case cases[] = {
        {{}, L"\"C:\\Program Files\\P\\Manager.exe\""},
        {{"a", "b c"}, L"\"C:\\Program Files\\P\\Manager.exe\" a \"b c\""},
        {{"say \"hi\""}, L"\"C:\\Program Files\\P\\Manager.exe\" \"say \\\"hi\\\"\""},
        {{"C:\\dir\\ x\\"}, L"\"C:\\Program Files\\P\\Manager.exe\" \"C:\\dir\\ x\\\\\""},
        {{""}, L"\"C:\\Program Files\\P\\Manager.exe\" \"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowsProcessStarter::commandLine("C:\\Program Files\\P\\Manager.exe", c.args), c.line);
}

TEST(WindowsProcessTest, StartsWhatWindowsCanStartAndListsIt)
{
    WindowsProcessStarter starter;
    windows_host_test::TempDir dir;
    // A file that is no program fails as Windows says.
    const std::filesystem::path notAProgram = dir.path() / "not.exe";
    std::ofstream(notAProgram) << "text";
    EXPECT_FALSE(starter.start(notAProgram, {}, dir.path()));
    EXPECT_FALSE(starter.start(dir.path() / "missing.exe", {}, dir.path()));
    // Windows' own command interpreter starts, in the folder it is given, and is not waited for.
    EXPECT_TRUE(starter.start("C:\\windows\\system32\\cmd.exe", {"/c", "echo started> out.txt"}, dir.path()));
    // start returns at once, so the file is polled for up to 100 * 50 ms = 5 seconds. Its name in
    // the command is relative, so finding it in dir also proves the working folder.
    for (int i = 0; i < 100 && !std::filesystem::exists(dir.path() / "out.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out.txt"));

    WindowsProcessList list;
    std::vector<DWORD> ids;
    ASSERT_TRUE(list.ids(ids));
    // The order is part of what ids promises, and the binary search below depends on it.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // The test's own process is the one certain to be running, with a known file name and at least
    // one thread.
    const DWORD self = static_cast<DWORD>(_getpid());
    EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), self));
    platform::ProcessRecord record;
    ASSERT_TRUE(list.describe(self, record));
    EXPECT_EQ(record.id, self);
    EXPECT_EQ(record.exeFile, "windows_host_tests.exe");
    EXPECT_GE(record.threads, 1u);
    EXPECT_FALSE(list.describe(0xfffffff0u, record));
}

TEST(WindowsClipboardTest, TheDesktopsClipboardEmpties)
{
    WindowsClipboard clipboard;
    EXPECT_TRUE(clipboard.clear());
    EXPECT_TRUE(clipboard.clear());  // an empty one too
}

}  // namespace
