// The process snapshot, the kernel32 look-ups and the 16-bit thunks on the host, where there is no
// 16-bit side.
#include "FakeProcessList.h"
#include "FakeWin16.h"
#include "Machine.h"
#include "host/ProcessList.h"
#include "win32/Module.h"
#include "win32/Toolhelp.h"
#include "win32/Win16.h"

#include <gtest/gtest.h>

#include <cstring>

#include <unistd.h>

namespace {

// Exercises the process snapshot, the kernel32 look-ups and the 16-bit calls against services that
// can be swapped on the platform machine. The fixture installs a machine with only a fake process
// list and restores the former one afterwards; single tests then change a pointer in
// platform::machine() to bring in the real process list, a fake 16-bit side or nothing. A snapshot
// is created, counted or walked with Process32First and Process32Next, and closed at the end. The
// stat line parser and the export look-ups are tested without the fixture.
class ToolhelpTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        saved = platform::machine();
        platform::Machine m;
        m.processList = &list;
        platform::installMachine(m);
    }
    void TearDown() override { platform::installMachine(saved); }

    testing_machine::FakeProcessList list;
    platform::Machine saved;
};

TEST_F(ToolhelpTest, WalksAndCountsTheSnapshotAsTakenPassingOverEndedProcesses)
{
    list.makeProcesses(4);
    // Longer than the entry's name field, so the walk must cut it to 259 characters and a zero
    // byte.
    list.processes[2].exeFile = std::string(300, 'x');
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    list.processes.erase(list.processes.begin() + 1); // process 101 ends after the snapshot

    DWORD count = 0xbdbdbdbd;
    // The count is of the snapshot as taken, so it stays 4 although the walk below yields only
    // three processes.
    EXPECT_TRUE(Toolhelp32CountProcesses(snapshot, &count));
    EXPECT_EQ(count, 4u);

    PROCESSENTRY32 entry;
    std::memset(&entry, 0xbd, sizeof entry);
    // The caller has to state the entry's size before the first call; a size one byte short is
    // refused further down.
    entry.dwSize = sizeof entry;
    std::vector<DWORD> seen;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        seen.push_back(entry.th32ProcessID);
        EXPECT_EQ(entry.dwSize, 296u);
        EXPECT_EQ(entry.cntUsage, 0u);
        EXPECT_EQ(entry.pcPriClassBase, 8);
        EXPECT_EQ(std::strlen(entry.szExeFile), entry.th32ProcessID == 102 ? 259u : 8u);
    }
    EXPECT_EQ(seen, (std::vector<DWORD>{100, 102, 103}));
    EXPECT_FALSE(Process32Next(snapshot, &entry)) << "the end stays the end";
    EXPECT_TRUE(Process32First(snapshot, &entry)) << "a new walk starts again";
    EXPECT_EQ(entry.th32ProcessID, 100u);
    EXPECT_EQ(entry.th32ParentProcessID, 1u);

    entry.dwSize = 295;
    EXPECT_FALSE(Process32First(snapshot, &entry));
    EXPECT_FALSE(Process32First(snapshot, nullptr));
    EXPECT_FALSE(Toolhelp32CountProcesses(snapshot, nullptr));

    EXPECT_TRUE(CloseHandle(snapshot));
    EXPECT_FALSE(CloseHandle(snapshot));
    // The full size is put back so that the next refusal can only come from the closed handle.
    entry.dwSize = sizeof entry;
    EXPECT_FALSE(Process32First(snapshot, &entry));
    EXPECT_FALSE(Toolhelp32CountProcesses(snapshot, &count));
    EXPECT_EQ(platform::openSnapshotCount(), 0);
}

TEST_F(ToolhelpTest, NoSnapshotWithoutAProcessList)
{
    // Two separate causes: a list that is there but fails, then no list at all. Neither may leave
    // a snapshot open.
    list.fail = true;
    EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0), INVALID_HANDLE_VALUE);
    platform::machine().processList = nullptr;
    EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(platform::openSnapshotCount(), 0);
}

// The real /proc: this test program is among the processes, with its parent and its name.
TEST_F(ToolhelpTest, TheHostSnapshotHoldsThisProcess)
{
    platform::host::HostProcessList host;
    platform::machine().processList = &host;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    ASSERT_TRUE(Toolhelp32CountProcesses(snapshot, &count));
    EXPECT_GT(count, 1u);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    DWORD walked = 0;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        ++walked;
        if (entry.th32ProcessID == static_cast<DWORD>(getpid())) {
            found = true;
            EXPECT_EQ(entry.th32ParentProcessID, static_cast<DWORD>(getppid()));
            EXPECT_GE(entry.cntThreads, 1u);
            // Must match the name of the test executable. The kernel keeps at most 15 characters
            // of a process name, and this one has 14.
            EXPECT_STREQ(entry.szExeFile, "platform_tests");
        }
    }
    EXPECT_TRUE(found);
    // Not an equality: a process that ends after the snapshot is still counted but passed over by
    // the walk.
    EXPECT_LE(walked, count);
    EXPECT_TRUE(CloseHandle(snapshot));
}

TEST(ProcessListTest, ReadsAStatLineWhoseNameHoldsBlanksAndParentheses)
{
    platform::ProcessRecord r;
    // The name runs from the first opening parenthesis to the last closing one, so the fields can
    // only be counted from there. After it come the state and the parent 77; further on, 20 is the
    // priority, -5 the nice value and 6 the thread count. Nice -5 gives base priority 13, and nice
    // 19 in the next line gives 4.
    ASSERT_TRUE(platform::host::HostProcessList::parseStat(
        "4321 (my (odd) name) S 77 4321 4321 0 -1 4194560 100 0 0 0 5 3 0 0 20 -5 6 0 123 456 7", r));
    EXPECT_EQ(r.id, 4321u);
    EXPECT_EQ(r.exeFile, "my (odd) name");
    EXPECT_EQ(r.parentId, 77u);
    EXPECT_EQ(r.threads, 6u);
    EXPECT_EQ(r.basePriority, 13);
    ASSERT_TRUE(platform::host::HostProcessList::parseStat(
        "9 (idle) S 1 9 9 0 -1 0 0 0 0 0 0 0 0 0 39 19 1 0", r));
    EXPECT_EQ(r.basePriority, 4);
    // In turn: nothing at all, no parentheses, too few fields, an id that is no number, and a
    // letter where the nice value belongs.
    for (const char* damaged : {"", "12 name S 1", "12 (name) S 1 2 3", "x (a) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18",
                                "12 (a) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 q 17 18"})
        EXPECT_FALSE(platform::host::HostProcessList::parseStat(damaged, r)) << damaged;
}

TEST(ModuleTest, Kernel32ExportsByNameAndOrdinal)
{
    // The module is found with or without ".dll" and in either case, unlike export names, whose
    // case counts.
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(GetModuleHandleA("KERNEL32"), kernel);
    EXPECT_EQ(GetModuleHandleA("user32.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);

    // MAKEINTRESOURCEA passes the ordinal as the pointer value itself, so the look-up must
    // recognise such small values before it reads a name through the pointer.
    EXPECT_EQ(GetProcAddress(kernel, MAKEINTRESOURCEA(35)), reinterpret_cast<FARPROC>(&LoadLibrary16));
    EXPECT_EQ(GetProcAddress(kernel, MAKEINTRESOURCEA(36)), reinterpret_cast<FARPROC>(&FreeLibrary16));
    EXPECT_EQ(GetProcAddress(kernel, MAKEINTRESOURCEA(37)), reinterpret_cast<FARPROC>(&GetProcAddress16));
    EXPECT_EQ(GetProcAddress(kernel, "QT_Thunk"), reinterpret_cast<FARPROC>(&QT_Thunk));
    EXPECT_EQ(GetProcAddress(kernel, "CreateToolhelp32Snapshot"),
              reinterpret_cast<FARPROC>(&CreateToolhelp32Snapshot));
    EXPECT_EQ(GetProcAddress(kernel, "Process32First"), reinterpret_cast<FARPROC>(&Process32First));
    EXPECT_EQ(GetProcAddress(kernel, "Process32Next"), reinterpret_cast<FARPROC>(&Process32Next));
    EXPECT_EQ(GetProcAddress(kernel, "qt_thunk"), nullptr) << "export names keep their case";
    EXPECT_EQ(GetProcAddress(kernel, MAKEINTRESOURCEA(38)), nullptr);
    EXPECT_EQ(GetProcAddress(kernel, "Nothing"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "QT_Thunk"), nullptr);
}

TEST_F(ToolhelpTest, The16BitSideIsTheMachinesOrNone)
{
    // As on Windows, a result below 32 is an error code and not a module handle.
    EXPECT_EQ(LoadLibrary16("user.exe"), 2) << "no 16-bit side: file not found";
    EXPECT_EQ(GetProcAddress16(0x1F07, "GetFreeSystemResources"), 0u);
    EXPECT_EQ(QT_Thunk(0x01AF0532, 1), 0u);
    FreeLibrary16(0x1F07);

    testing_machine::FakeWin16 win16;
    platform::machine().win16 = &win16;
    const HINSTANCE16 user = LoadLibrary16("user.exe");
    EXPECT_EQ(user, 0x1F07);
    const SEGPTR routine = GetProcAddress16(user, "GetFreeSystemResources");
    EXPECT_EQ(routine, testing_machine::FakeWin16::kRoutine);
    EXPECT_EQ(QT_Thunk(routine, 1), 0xBEEF0152u);
    EXPECT_EQ(QT_Thunk(0, 1), 0u) << "no routine, no call";
    FreeLibrary16(user);
    EXPECT_EQ(win16.frees, 1);
    // Only one call is recorded: the thunk with routine 0 returned before it reached the 16-bit
    // side.
    EXPECT_EQ(win16.calls, std::vector<WORD>{1});
}

} // namespace
