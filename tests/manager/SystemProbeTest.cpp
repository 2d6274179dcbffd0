// The system probe on both families: every group's figures, the order of the groups and the early
// stop on an error, the first refresh's duration and the interval it sets, and the probe's own timer.
#include "manager/SystemProbe.h"

#include "FakeDynData.h"
#include "FakeProcessList.h"
#include "FakeWin16.h"
#include "GuiApplication.h"
#include "TestMachine.h"
#include "win32/Module.h"
#include "win32/Toolhelp.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using testing_machine::FakeDynData;

namespace {

// The 64-bit type matters: products such as 400 * MB are computed in 64 bits and match the byte
// figures of the fake memory.
constexpr std::uint64_t MB = 1u << 20;
constexpr LONG kSentinel = 0x5A5A5A5A;
// The resource figures are single bytes, so they need a marker of their own. 0xBD is 189, which is
// above 100 and so no percentage.
constexpr BYTE kByteSentinel = 0xBD;

// Each test drives one probe against fakes for the memory, the clock, the registry statistics, the
// 16-bit module and the process list. The fakes are declared before the probe and so outlive it,
// since members are destroyed in reverse order. A test changes the fakes first, then calls
// Refresh() and compares the probe's groups.
class SystemProbeTest : public ::testing::Test {
  public:
    // Also run again by tests that go through a table of cases: each case starts afresh.
    void SetUp() override
    {
        testing_machine::ensureGuiApplication();
        win16 = {};
        // This also drops a duringListing callback left by an earlier case. In the timing test
        // that callback refers to a loop variable which no longer exists in the next case.
        processes = {};
        dyn.statValues.clear();
        // Makes the statistics key open again after a test that refused it. The values were
        // cleared just above, so a Windows 98 case has to call windows98() after SetUp().
        dyn.allowOpen(FakeDynData::StatData);
        refreshed = 0;
        machine.version.platformId = VER_PLATFORM_WIN32_NT;
        machine.machine().dynData = &dyn;
        machine.machine().win16 = &win16;
        machine.machine().processList = &processes;
        processes.makeProcesses(3);
        setMemory(64, 16, 400, 100);
        // A new probe is needed for each case, not just cleared figures: the duration is measured
        // only on a probe's first refresh, and RefreshTime is -1 only before that.
        probe = std::make_unique<TSystemProbe>(nullptr);
        // The counter rises only when a refresh runs to its end, which is how the tests tell a
        // finished refresh from one that an error stopped.
        probe->OnRefreshed = [this](vcl::TComponent* sender) {
            ++refreshed;
            EXPECT_EQ(sender, probe.get());
        };
    }

    void setMemory(std::uint64_t totalMb, std::uint64_t freeMb, std::uint64_t swapMb, std::uint64_t swapFreeMb)
    {
        machine.memory.setMegabytes(totalMb, freeMb);
        // The page file's figures are stored directly in bytes, while setMegabytes() takes the
        // physical memory in megabytes.
        machine.memory.figures.totalPageFile = swapMb * MB;
        machine.memory.figures.availPageFile = swapFreeMb * MB;
    }

    // A Windows 98 machine whose statistics keep every value the probe reads.
    void windows98()
    {
        machine.version.setWindows98();
        // 0x80000001 is too large for a positive LONG. It shows that the 32 bits arrive unchanged,
        // even though the record then holds a negative number.
        const std::pair<const char*, DWORD> values[] = {
            {"KERNEL\\CPUUsage", 37},
            {"KERNEL\\Threads", 212},
            {"KERNEL\\VMs", 3},
            {"Dial-Up Adapter\\ConnectSpeed", 56000},
            {"Dial-Up Adapter\\BytesRecvd", 1200},
            {"Dial-Up Adapter\\BytesXmit", 800},
            {"Dial-Up Adapter\\TotalBytesRecvd", 0x80000001u},
            {"Dial-Up Adapter\\TotalBytesXmit", 99000},
        };
        for (const auto& [name, value] : values)
            dyn.setStat(name, value);
    }

    // Every figure of every group a value no refresh gives, so that an untouched one shows.
    void fillWithSentinels()
    {
        auto& r = *probe->Resources;
        r.SystemResources = r.GDIResources = r.UserResources = kByteSentinel;
        auto& m = *probe->Memory;
        m.MemoryLoad = kByteSentinel;
        m.PhysicalTotal = m.PhysicalFree = m.PageFileTotal = m.PageFileFree = m.VirtualTotal = m.VirtualFree =
            m.SwapFileSize = m.SwapUsage = kSentinel;
        auto& k = *probe->Kernel;
        k.CPUUsage = k.Threads = k.VMs = kSentinel;
        auto& d = *probe->DialUp;
        d.ConnectSpeed = d.BytesRecvd = d.BytesXmit = d.TotalBytesRecvd = d.TotalBytesXmit = kSentinel;
        probe->Process->ProcessTotal = kSentinel;
    }

    testing_machine::TestMachine machine;
    FakeDynData dyn;
    testing_machine::FakeWin16 win16;
    testing_machine::FakeProcessList processes;
    std::unique_ptr<TSystemProbe> probe;
    int refreshed = 0;
};

TEST_F(SystemProbeTest, StartsWithItsOwnTimerRunningAndNothingMeasured)
{
    EXPECT_EQ(probe->RefreshInterval(), 5000);
    EXPECT_TRUE(probe->AutoRefresh());
    EXPECT_TRUE(probe->RefreshTimer()->Enabled());
    EXPECT_EQ(probe->RefreshTimer()->Interval(), 5000u);
    // -1 means "not measured yet" and differs from 0, which is a valid duration.
    EXPECT_EQ(probe->RefreshTime, -1);
    EXPECT_FALSE(probe->SmartRefresh);
    EXPECT_EQ(probe->Status, "");
    EXPECT_EQ(probe->Memory->PhysicalTotal, 0);
    EXPECT_EQ(probe->Resources->GDIResources, 0);
    EXPECT_EQ(probe->Kernel->CPUUsage, 0);
    EXPECT_EQ(probe->DialUp->ConnectSpeed, 0);
    EXPECT_EQ(probe->Process->ProcessTotal, 0);
}

// The host's family: no resource heaps (and no error for it), no dynamic statistics, processes from the
// snapshot.
TEST_F(SystemProbeTest, OnTheNtFamilyReadsMemoryAndProcessesAndKeepsTheRest)
{
    // With no statistics service at all, the kernel and dial-up groups must be passed over without
    // an error and keep their sentinels.
    machine.machine().dynData = nullptr;
    fillWithSentinels();
    // 4 GB is one more than 32 bits can hold. The figure stops at 0xFFFFFFFF, which reads as -1 in
    // a LONG; cutting off the high bits would give 0.
    machine.memory.figures.totalPhys = 0x100000000ull; // 4 GB: saturates in the 32-bit record
    probe->Refresh();

    EXPECT_EQ(probe->Resources->SystemResources, kByteSentinel);
    EXPECT_EQ(probe->Resources->GDIResources, kByteSentinel);
    EXPECT_EQ(probe->Resources->UserResources, kByteSentinel);
    // On this family the 16-bit module is not even asked for, so the sentinels above are not the
    // result of a failed load.
    EXPECT_EQ(win16.loads, 0);
    EXPECT_EQ(probe->Memory->PhysicalTotal, -1);
    EXPECT_EQ(probe->Memory->PhysicalFree, static_cast<LONG>(16 * MB));
    EXPECT_EQ(probe->Memory->PageFileTotal, static_cast<LONG>(400 * MB));
    EXPECT_EQ(probe->Memory->PageFileFree, static_cast<LONG>(100 * MB));
    // SwapFileSize is the part in use and not the whole file: 400 MB less 100 MB free is 300 MB,
    // and 300 of 400 is the 75 % below.
    EXPECT_EQ(probe->Memory->SwapFileSize, static_cast<LONG>(300 * MB));
    EXPECT_EQ(probe->Memory->SwapUsage, 75);
    // The test sets no values for these figures, so it only checks that the refresh wrote them.
    EXPECT_NE(probe->Memory->MemoryLoad, kByteSentinel);
    EXPECT_NE(probe->Memory->VirtualTotal, kSentinel);
    EXPECT_NE(probe->Memory->VirtualFree, kSentinel);
    EXPECT_EQ(probe->Kernel->CPUUsage, kSentinel);
    EXPECT_EQ(probe->Kernel->VMs, kSentinel);
    EXPECT_EQ(probe->DialUp->ConnectSpeed, kSentinel);
    EXPECT_EQ(probe->DialUp->TotalBytesXmit, kSentinel);
    EXPECT_EQ(probe->Process->ProcessTotal, 3);
    EXPECT_EQ(probe->Status, "Ready");
    EXPECT_EQ(refreshed, 1);
}

TEST_F(SystemProbeTest, OnWindows98ReadsEveryGroup)
{
    windows98();
    probe->Refresh();

    // The low byte of each result: system 0x4B, GDI 0x52, user 0x41.
    EXPECT_EQ(probe->Resources->SystemResources, 75);
    EXPECT_EQ(probe->Resources->GDIResources, 82);
    EXPECT_EQ(probe->Resources->UserResources, 65);
    EXPECT_EQ(win16.loaded, std::vector<std::string>{"user.exe"});
    // The argument chooses the resource: 0 for system, 1 for GDI, 2 for user. That is why changing
    // results[1] below changes GDIResources.
    EXPECT_EQ(win16.calls, (std::vector<WORD>{0, 1, 2}));
    EXPECT_EQ(win16.frees, 1) << "the reference to the 16-bit module is dropped again";

    EXPECT_EQ(probe->Kernel->CPUUsage, 37);
    EXPECT_EQ(probe->Kernel->Threads, 212);
    EXPECT_EQ(probe->Kernel->VMs, 3);
    EXPECT_EQ(probe->DialUp->ConnectSpeed, 56000);
    EXPECT_EQ(probe->DialUp->BytesRecvd, 1200);
    EXPECT_EQ(probe->DialUp->BytesXmit, 800);
    EXPECT_EQ(probe->DialUp->TotalBytesRecvd, static_cast<LONG>(0x80000001u));
    EXPECT_EQ(probe->DialUp->TotalBytesXmit, 99000);
    EXPECT_EQ(probe->Process->ProcessTotal, 3);
    EXPECT_EQ(probe->Status, "Ready");
    EXPECT_EQ(refreshed, 1);

    // Nothing is kept from one refresh to the next.
    win16.results[1] = 0x0107;
    processes.makeProcesses(250);
    probe->Refresh();
    // Only the low byte of 0x0107 is kept, which gives 7; the 1 in the high byte is dropped.
    EXPECT_EQ(probe->Resources->GDIResources, 7);
    // The module is loaded and freed anew on each refresh, so both counters rise together.
    EXPECT_EQ(win16.loads, 2);
    EXPECT_EQ(win16.frees, 2);
    EXPECT_EQ(probe->Process->ProcessTotal, 250);
    EXPECT_EQ(refreshed, 2);
}

TEST_F(SystemProbeTest, AMissingStatisticReadsMinusOneAndTheOthersAreRead)
{
    windows98();
    dyn.statValues.erase("Dial-Up Adapter\\ConnectSpeed");
    dyn.statValues.erase("KERNEL\\VMs");
    fillWithSentinels();
    probe->Refresh();
    // A missing value is written as -1 over the sentinel, and reading goes on with the next value.
    // When the whole key cannot be opened, the figures are left as they were instead.
    EXPECT_EQ(probe->DialUp->ConnectSpeed, -1);
    EXPECT_EQ(probe->DialUp->BytesRecvd, 1200);
    EXPECT_EQ(probe->DialUp->TotalBytesXmit, 99000);
    EXPECT_EQ(probe->Kernel->VMs, -1);
    EXPECT_EQ(probe->Kernel->Threads, 212);
    // A value shorter than 4 bytes fills the low bytes only.
    dyn.setStat("KERNEL\\Threads", 0xABCDEF, REG_BINARY, 2);
    probe->Refresh();
    // The value has 2 bytes. The low ones of 0xABCDEF are stored, and the upper half of the figure
    // has to come out as zero.
    EXPECT_EQ(probe->Kernel->Threads, 0xCDEF);
}

TEST_F(SystemProbeTest, WithoutTheStatisticsKeyKernelAndDialUpKeepTheirFigures)
{
    windows98();
    // A refused key is no error: both groups that read it are skipped, and the refresh still
    // reaches the processes and "Ready".
    dyn.refuseOpen(FakeDynData::StatData);
    fillWithSentinels();
    probe->Refresh();
    EXPECT_EQ(probe->Kernel->CPUUsage, kSentinel);
    EXPECT_EQ(probe->DialUp->BytesXmit, kSentinel);
    EXPECT_EQ(probe->Process->ProcessTotal, 3);
    EXPECT_EQ(probe->Status, "Ready");
}

// An error ends the refresh where it arises: the groups after it keep their figures, Status stays
// "Refreshing...", OnRefreshed is not called and the duration is not measured.
TEST_F(SystemProbeTest, AnErrorStopsTheRefreshAndLeavesTheLaterGroupsUntouched)
{
    // The values follow the order of the refresh, because the checks below compare them with >=
    // and >. A new group has to be added at its place in that order.
    enum Reached { None, InMemory, InKernel, InDialUp }; // the groups after Resources
    struct Case {
        const char* what;
        std::function<void(SystemProbeTest&)> arrange;
        const char* message; // nullptr: no error
        Reached reached;     // the last group that changed anything
    };
    // The cases sit on the borders. A load result of 31 is an error code and 32 is a handle. With
    // a page file of 0 bytes, 0 free gives 0/0, an invalid operation, while 8 MB free gives a
    // division by zero. A REG_DWORD is refused although it has 4 bytes, and so is binary data
    // longer than 4.
    const Case cases[] = {
        {"USER cannot be found", [](SystemProbeTest& t) { t.win16.loadResult = 2; }, "Can't load USER.EXE!", None},
        {"USER fails with 31", [](SystemProbeTest& t) { t.win16.loadResult = 31; }, "Can't load USER.EXE!", None},
        {"a handle of 32 is a handle", [](SystemProbeTest& t) { t.win16.loadResult = 32; }, nullptr, InDialUp},
        {"the routine is missing", [](SystemProbeTest& t) { t.win16.hasRoutine = false; },
         "Can't get address of GetFreeSystemResources!", None},
        {"no page file", [](SystemProbeTest& t) { t.setMemory(64, 16, 0, 0); }, "Invalid floating point operation",
         InMemory},
        {"free page file of none", [](SystemProbeTest& t) { t.setMemory(64, 16, 0, 8); },
         "Floating point division by zero", InMemory},
        {"a kernel statistic of type REG_DWORD",
         [](SystemProbeTest& t) { t.dyn.setStat("KERNEL\\Threads", 5, REG_DWORD); },
         "Invalid data type for 'KERNEL\\Threads'", InKernel},
        {"a dial-up statistic of 5 bytes",
         [](SystemProbeTest& t) { t.dyn.setStat("Dial-Up Adapter\\BytesXmit", 5, REG_BINARY, 5); },
         "Invalid data type for 'Dial-Up Adapter\\BytesXmit'", InDialUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters: SetUp() clears the fakes, windows98() fills them, arrange() damages
        // one thing, and the sentinels come last, on the probe that SetUp() has just made.
        SetUp();
        windows98();
        c.arrange(*this);
        fillWithSentinels();
        std::string message;
        try {
            probe->Refresh();
        } catch (const std::exception& e) {
            message = e.what();
        }
        // An empty message stands for "nothing was thrown", so the case without an error goes
        // through the same checks.
        EXPECT_EQ(message, c.message ? c.message : "");
        EXPECT_EQ(probe->Status, c.message ? "Refreshing..." : "Ready");
        EXPECT_EQ(refreshed, c.message ? 0 : 1);
        // The clock stands still in this test, so a finished first refresh measures 0, while a
        // stopped one leaves -1.
        EXPECT_EQ(probe->RefreshTime, c.message ? -1 : 0);
        // A failed load gives no reference to drop. With the routine missing the load has
        // succeeded, so the module must be freed even though an error follows.
        EXPECT_EQ(win16.frees, win16.loadResult >= 32 ? win16.loads : 0) << "every reference taken is dropped";

        EXPECT_EQ(probe->Resources->GDIResources != kByteSentinel, c.reached >= InMemory);
        // Memory: the figures before the page file's share are set before its division can fail.
        EXPECT_EQ(probe->Memory->SwapFileSize != kSentinel, c.reached >= InMemory);
        // Both page file cases stop at this division, so SwapUsage changes only if a later group
        // was reached.
        EXPECT_EQ(probe->Memory->SwapUsage != kSentinel, c.reached > InMemory);
        // Kernel: values before the damaged one are read, the rest not.
        EXPECT_EQ(probe->Kernel->CPUUsage != kSentinel, c.reached >= InKernel);
        // The damaged kernel value is Threads. CPUUsage is read before it and changes; Threads
        // itself and VMs, which comes later, do not.
        EXPECT_EQ(probe->Kernel->Threads != kSentinel, c.reached > InKernel);
        EXPECT_EQ(probe->Kernel->VMs != kSentinel, c.reached > InKernel);
        EXPECT_EQ(probe->DialUp->BytesRecvd != kSentinel, c.reached >= InDialUp);
        // InDialUp covers both the damaged BytesXmit and the case without an error, so the message
        // has to tell them apart.
        EXPECT_EQ(probe->DialUp->BytesXmit != kSentinel, c.reached >= InDialUp && !c.message);
        EXPECT_EQ(probe->Process->ProcessTotal != kSentinel, !c.message);
    }
}

TEST_F(SystemProbeTest, SwapUsageIsTheShareInUseRoundedUp)
{
    struct Case {
        std::uint64_t totalBytes, freeBytes;
        LONG usage;
    };
    // With 24.5 % free, 75.5 % is in use, which gives 76. The case of exactly 29 % guards the
    // rounding: in doubles 0.29 * 100 falls just below 29, and cutting that to 28 would give 72
    // instead of 71. In the last case a single used byte still counts as 1 %.
    const Case cases[] = {
        {400 * MB, 100 * MB, 75},          // 25 % free
        {400 * MB, 98 * MB, 76},           // 24.5 % free
        {400 * MB, 302 * MB, 25},          // 75.5 % free
        {100 * MB, 29 * MB, 71},           // exactly 29 % free
        {400 * MB, 400 * MB, 0},           // none in use
        {400 * MB, 0, 100},                // all in use
        {0xFFFFFFFFull, 0xFFFFFFFEull, 1}, // the largest page file the record holds
    };
    for (const Case& c : cases) {
        machine.memory.figures.totalPageFile = c.totalBytes;
        machine.memory.figures.availPageFile = c.freeBytes;
        probe->Refresh();
        EXPECT_EQ(probe->Memory->SwapUsage, c.usage) << c.totalBytes << " " << c.freeBytes;
        // The size is the difference in bytes: 400 MB with 98 MB free gives 302 MB.
        EXPECT_EQ(probe->Memory->SwapFileSize, static_cast<LONG>(static_cast<DWORD>(c.totalBytes - c.freeBytes)));
    }
}

TEST_F(SystemProbeTest, TheFirstRefreshIsTimedOnceAndSetsTheSmartInterval)
{
    struct Case {
        DWORD start, first, second;
        LONG interval; // after both refreshes
    };
    // The interval is five times the first duration: 40 ms gives 200. The second refresh takes 70
    // ms and must not turn it into 350. In the second case the clock passes from 0xFFFFFFF0 to
    // 0x18, and unsigned subtraction still gives 40.
    const Case cases[] = {
        {1000000, 40, 70, 200},
        {0xFFFFFFF0u, 40, 70, 200}, // across the tick counter's wrap
        {1000000, 0, 70, 0},        // 0 stops the timer
    };
    for (const Case& c : cases) {
        SetUp();
        machine.clock.now = c.start;
        DWORD step = c.first;
        // The fake clock moves only while the processes are listed, so the duration is exactly
        // step. The lambda holds step by reference, so the assignment below changes the next
        // refresh too.
        processes.duringListing = [&] { machine.clock.advance(step); };
        probe->SmartRefresh = true;
        probe->Refresh();
        EXPECT_EQ(probe->RefreshTime, static_cast<LONG>(c.first));
        step = c.second;
        probe->Refresh();
        EXPECT_EQ(probe->RefreshTime, static_cast<LONG>(c.first));
        EXPECT_EQ(probe->RefreshInterval(), c.interval);
        EXPECT_EQ(probe->RefreshTimer()->Interval(), static_cast<unsigned>(c.interval));
    }

    // Without SmartRefresh the duration is measured and the interval left alone.
    SetUp();
    processes.duringListing = [&] { machine.clock.advance(40); };
    probe->Refresh();
    EXPECT_EQ(probe->RefreshTime, 40);
    EXPECT_EQ(probe->RefreshInterval(), 5000);
}

TEST_F(SystemProbeTest, OnlyAChangeReachesTheTimer)
{
    vcl::TTimer* timer = probe->RefreshTimer();
    // The timer is set behind the probe's back so that the two differ. Setting 5000, which the
    // probe already holds, must leave 1234 in place; 800 is a change and goes through.
    timer->SetInterval(1234);
    probe->SetRefreshInterval(5000);
    EXPECT_EQ(timer->Interval(), 1234u);
    probe->SetRefreshInterval(800);
    EXPECT_EQ(timer->Interval(), 800u);
    probe->SetRefreshInterval(-5);
    // The probe keeps the negative number as given; only the timer receives 0.
    EXPECT_EQ(probe->RefreshInterval(), -5);
    EXPECT_EQ(timer->Interval(), 0u) << "a negative interval stops the timer";

    // Again the timer is changed directly, while the probe still holds AutoRefresh as true.
    // Setting true is then no change, and the timer stays off until the probe has gone through
    // false.
    timer->SetEnabled(false);
    probe->SetAutoRefresh(true);
    EXPECT_FALSE(timer->Enabled());
    probe->SetAutoRefresh(false);
    EXPECT_FALSE(timer->Enabled());
    probe->SetAutoRefresh(true);
    EXPECT_TRUE(timer->Enabled());
}

TEST_F(SystemProbeTest, RefreshesOnceLoadedWhenAutomaticAndOnEachTick)
{
    probe->SetAutoRefresh(false);
    // Loaded() refreshes at once only while AutoRefresh is on, so the first call does nothing and
    // the second one counts.
    probe->Loaded();
    EXPECT_EQ(refreshed, 0);
    probe->SetAutoRefresh(true);
    probe->Loaded();
    EXPECT_EQ(refreshed, 1);
    // Tick() fires the timer by hand, so the test does not have to wait for the interval.
    probe->RefreshTimer()->Tick();
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(processes.listings, 2);
}

// The Manager refreshes every 800 ms for as long as it is open: a snapshot left open each time would
// pile up.
TEST_F(SystemProbeTest, EachSnapshotIsClosedAgain)
{
    const int before = platform::openSnapshotCount();
    for (int i = 0; i < 5; ++i)
        probe->Refresh();
    // Proves that each of the five refreshes really took a listing; without that, an unchanged
    // snapshot count would say nothing.
    EXPECT_EQ(processes.listings, 5);
    EXPECT_EQ(platform::openSnapshotCount(), before);
}

// A kernel32 without the count (every real one lacks it): the snapshot is walked record by record, and
// closed again.
TEST_F(SystemProbeTest, WithoutTheCountTheSnapshotIsWalked)
{
    machine.version.missingExports = {"Toolhelp32CountProcesses"};
    // The count 0 covers an empty snapshot, where the walk finds no first record.
    for (int count : {0, 1, 250}) {
        SCOPED_TRACE(count);
        processes.makeProcesses(count);
        // The sentinel makes sure that a total of 0 comes from the walk and is not left over from
        // before.
        fillWithSentinels();
        probe->Refresh();
        EXPECT_EQ(probe->Process->ProcessTotal, count);
    }
    EXPECT_EQ(platform::openSnapshotCount(), 0);
}

TEST_F(SystemProbeTest, WithoutAProcessListTheCountIsZero)
{
    fillWithSentinels();
    // With no list at all the total is set to 0, unlike the kernel and dial-up groups, which keep
    // their figures when their source is missing.
    machine.machine().processList = nullptr;
    probe->Refresh();
    EXPECT_EQ(probe->Process->ProcessTotal, 0);
    machine.machine().processList = &processes;
    processes.fail = true;
    // The first half has already left 0 here, so the sentinel is put back to show that the failing
    // list writes 0 itself.
    probe->Process->ProcessTotal = kSentinel;
    probe->Refresh();
    EXPECT_EQ(probe->Process->ProcessTotal, 0);
    EXPECT_EQ(platform::openSnapshotCount(), 0);
}

TEST_F(SystemProbeTest, IsFreedWithItsOwner)
{
    auto owner = std::make_unique<vcl::TComponent>(nullptr);
    // The owner frees this probe, so the test holds only a plain pointer and must not delete it or
    // use it after the reset.
    auto* owned = new TSystemProbe(owner.get());
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owned->ComponentCount(), 1) << "its timer";
    // Nothing is compared afterwards: the test passes if taking down the owner, the probe and its
    // timer ends without a crash.
    owner.reset();
}

} // namespace
