#include "tray/Unit1.h"

#include "TrayMachine.h"
#include "common/Settings.h"
#include "host/VirtualMemory.h"
#include "vcl/Registry.h"
#include "win32/Power.h"
#include "win32/Registry.h"
#include "win32/Trace.h"
#include "win32/User.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

using namespace testing_machine;

namespace {

// The tray monitor's form on its test machine; ticks are driven by hand.
class TrayForm : public ::testing::Test, public TrayMachine {
protected:
    std::unique_ptr<TForm1> form;

    void TearDown() override { form.reset(); }

    void start() { form = std::make_unique<TForm1>(nullptr); }
    void tick(DWORD advanceMs = 1000)
    {
        tm.clock.advance(advanceMs);
        vcl::Application->Guard([&] { form->Timer1Timer(form->Timer1); });
    }
    void setDword(const char* name, DWORD v)
    {
        vcl::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(settings::SettingsKey, true));
        reg.WriteInteger(name, static_cast<int>(v));
    }
    void setFloat(const char* name, double v)
    {
        vcl::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(settings::SettingsKey, true));
        reg.WriteFloat(name, v);
    }
    std::optional<int> dword(const char* name)
    {
        vcl::TRegistry reg;
        reg.OpenKey(settings::SettingsKey, true);
        if (!reg.ValueExists(name))
            return std::nullopt;
        return reg.ReadInteger(name);
    }
    bool shown() { return area.iconCount() == 1; }
    std::string hint() { return area.messages.empty() ? "" : area.messages.back().icon.tip; }
    std::vector<std::string> captions()
    {
        std::vector<std::string> out;
        for (int i = 0; i < form->PopupMenu1->Items->Count(); ++i)
            out.push_back(form->PopupMenu1->Items->Items(i)->Caption);
        return out;
    }

    // Records the relay trace of what `action` does.
    std::vector<std::string> traced(const std::function<void()>& action)
    {
        const std::string path = tm.prefix().root().string() + "/trace.log";
        std::remove(path.c_str());
        setenv("PELMORA_TRACE", path.c_str(), 1);
        platform::trace::configure();
        action();
        unsetenv("PELMORA_TRACE");
        platform::trace::configure();
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// The names of the calls in a trace that are among `names`, in order; a string argument, when the call
// has one, follows the name ("LoadIconA IconEnabled").
std::vector<std::string> calls(const std::vector<std::string>& trace, std::initializer_list<const char*> names)
{
    std::vector<std::string> out;
    for (const auto& line : trace)
        for (const char* name : names)
            if (line.rfind(std::string(name) + "(", 0) == 0) {
                std::string call = name;
                const auto quote = line.find('"');
                if (quote != std::string::npos && quote < line.find(')'))
                    call += " " + line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
                out.push_back(call);
            }
    return out;
}

}  // namespace

TEST_F(TrayForm, FirstStartRecordsTheFolderLoadsDefaultsAndShowsTheIcon)
{
    start();
    vcl::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(settings::SettingsKey, false));
    EXPECT_EQ(reg.ReadString("CurrentDir"), tm.prefix().toWindowsPath(std::filesystem::current_path()));
    EXPECT_EQ(form->State.TargetFreeRAM, 16);
    EXPECT_EQ(form->State.MinimumFreeRAM, 4);
    EXPECT_EQ(form->State.PeriodMs, 180000.0);
    EXPECT_EQ(form->State.RecoveryState, 1);
    EXPECT_EQ(captions(), (std::vector<std::string>{"Restart Windows", "Suspend Windows", "Shutdown Windows", "-",
                                                    "Clear Clipboard", "-", "Free up 16 MB", "Free up 8 MB",
                                                    "Free up 4 MB", "-", "Disable Pelmora", "Open Pelmora ",
                                                    "Close Pelmora"}));
    ASSERT_TRUE(shown());
    EXPECT_EQ(hint(), "");  // empty until the first tick
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_FALSE(dword("Update"));

    tick();
    EXPECT_EQ(dword("Update"), 0);  // the first tick finds no "Update", reloads and clears it
    EXPECT_EQ(hint(), "Pelmora (30 MB)");
}

// Started from one folder and then from another (a build folder, then the installed one), the monitor
// records the second, and the menu's Manager is the one beside it.
TEST_F(TrayForm, EachStartRecordsItsOwnFolder)
{
    const auto cwd = std::filesystem::current_path();
    const auto build = tm.prefix().root() / "build";
    const auto installed = tm.prefix().root() / "installed";
    std::filesystem::create_directories(build);
    std::filesystem::create_directories(installed);
    vcl::TRegistry reg;
    for (const auto& folder : {build, installed}) {
        std::filesystem::current_path(folder);
        start();
        ASSERT_TRUE(reg.OpenKey(settings::SettingsKey, false));
        EXPECT_EQ(reg.ReadString("CurrentDir"), tm.prefix().toWindowsPath(folder));
        reg.CloseKey();
        form->Open1->Click();
        ASSERT_FALSE(processes.started.empty());
        EXPECT_EQ(processes.started.back().program, folder / "Manager");
        form.reset();
    }
    std::filesystem::current_path(cwd);
}

TEST_F(TrayForm, ASecondStartWithTheSameCaptionIsFoundButTheManagersIsNot)
{
    start();
    EXPECT_NE(FindWindowA("TForm1", "Pelmora"), nullptr);
    EXPECT_EQ(FindWindowA("TForm1", "Pelmora Manager"), nullptr);
}

TEST_F(TrayForm, UpdateReloadsTheSettingsOnTheNextTick)
{
    start();
    tick();
    setFloat("Menu1", 2.7);
    setDword("RAMIcon", 1);
    tick();
    EXPECT_EQ(form->PopMenu1->Caption, "Free up 16 MB");  // not picked up without "Update"
    setDword("Update", 1);
    tick();
    EXPECT_EQ(form->PopMenu1->Caption, "Free up 2.7 MB");
    EXPECT_EQ(form->State.LevelIcon, 1);
    EXPECT_EQ(dword("Update"), 0);
}

// The flag is cleared before the settings are read: an Apply that lands while they load raises it again
// and is loaded on the next tick, instead of being cleared unseen.
TEST_F(TrayForm, TheReloadClearsItsFlagBeforeReadingTheSettings)
{
    start();
    tick();
    setDword("Update", 1);
    const std::vector<std::string> registry =
        calls(traced([&] { tick(); }), {"RegQueryValueExA", "RegSetValueExA"});
    const auto at = [&](const std::string& call) {
        return std::find(registry.begin(), registry.end(), call) - registry.begin();
    };
    ASSERT_LT(at("RegSetValueExA Update"), static_cast<long>(registry.size()));
    ASSERT_LT(at("RegQueryValueExA Target Fre RAM"), static_cast<long>(registry.size()));
    EXPECT_LT(at("RegQueryValueExA Update"), at("RegSetValueExA Update"));
    EXPECT_LT(at("RegSetValueExA Update"), at("RegQueryValueExA Target Fre RAM"));
    EXPECT_EQ(dword("Update"), 0);
}

TEST_F(TrayForm, LowMemoryWithTheCheckOffRecoversTheTargetAndZeroesEveryByte)
{
    setDword("Disable_CPU_detect", 1);
    start();
    tm.memory.setMegabytes(64, 3);
    tick();
    ASSERT_EQ(blocks.commits.size(), 1u);
    EXPECT_EQ(blocks.commits[0].size, 16ull << 20);
    ASSERT_EQ(blocks.releases.size(), 1u);
    EXPECT_TRUE(blocks.releases[0].zeroFilled);
    EXPECT_EQ(blocks.outstanding(), 0u);
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(hint(), "Pelmora (3 MB)");
}

TEST_F(TrayForm, RecoveryRunsItsStepsInOrder)
{
    setDword("PlaySound", 1);
    setDword("AutoclearClipboard", 1);
    start();
    const auto trace = traced([&] { form->Defragmem(8); });
    // The trace writes strings as C does, each backslash doubled.
    std::string sound;
    for (char c : tm.prefix().toWindowsPath(std::filesystem::current_path()) + "\\confirmation.wav")
        sound += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_EQ(
        calls(trace, {"sndPlaySoundA", "LoadIconA", "BeginMemoryRecovery", "VirtualAlloc", "VirtualFree",
                      "EndMemoryRecovery"}),
        (std::vector<std::string>{"sndPlaySoundA " + sound, "LoadIconA IconEnabledBusy", "BeginMemoryRecovery",
                                  "VirtualAlloc", "VirtualFree", "EndMemoryRecovery", "LoadIconA IconEnabled"}));
    // The whole block is written, and the machine knows the recovery only while it holds the block.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "EndMemoryRecovery(" + std::to_string(8 << 20) + ")"),
              trace.end());
    ASSERT_EQ(blocks.commits.size(), 1u);
    EXPECT_TRUE(blocks.commits[0].inRecovery);
    ASSERT_EQ(blocks.releases.size(), 1u);
    EXPECT_TRUE(blocks.releases[0].inRecovery);
    EXPECT_EQ(blocks.recoveriesBegun, 1);
    EXPECT_EQ(blocks.recoveriesEnded, 1);
    EXPECT_EQ(clipboard.clears, 1);
    EXPECT_EQ(form->State.PeriodStart, 0u);
    EXPECT_TRUE(form->Timer1->Enabled());
}

TEST_F(TrayForm, NothingIsCommittedForAmountsOfZeroOrLessOrWhenTheMachineCanBackNothing)
{
    start();
    form->State.PeriodStart = 12345;
    form->Defragmem(0);
    form->Defragmem(-4);
    EXPECT_TRUE(blocks.commits.empty());
    EXPECT_EQ(blocks.largestQueries, 0);
    EXPECT_EQ(form->State.PeriodStart, 0u);
    blocks.refuseAll = true;  // no room at all: nothing is asked for, no message
    const auto trace = traced([&] { form->Defragmem(100000); });
    EXPECT_TRUE(blocks.commits.empty());
    EXPECT_EQ(calls(trace, {"GetLargestCommitSize", "VirtualAlloc"}), std::vector<std::string>{"GetLargestCommitSize"});
    blocks.refuseAll = false;
    blocks.refuseNext = 2;  // the room shrank between the question and the commit, twice: no block, no message
    form->Defragmem(100000);
    ASSERT_EQ(blocks.commits.size(), 2u);
    EXPECT_EQ(blocks.commits[1].block, nullptr);
    EXPECT_TRUE(blocks.releases.empty());
    EXPECT_TRUE(tm.dialogs.errors().empty());
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(blocks.recoveriesBegun, 2);
    EXPECT_EQ(blocks.recoveriesEnded, 2);
}

// The room is read before the commit and again inside it; under load the second read is now and then a
// little lower, and a block cut to the first is refused. The recovery asks once more, cut to the room
// read afresh, so that such a free-up still frees memory.
TEST_F(TrayForm, ABlockRefusedAtTheEdgeIsAskedForOnceMoreWithTheRoomReadAgain)
{
    start();
    blocks.limit = 48ull << 20;
    blocks.refuseNext = 1;
    blocks.onLargestQuery = [&] {
        if (blocks.largestQueries == 2)  // the room shrank a little meanwhile
            blocks.limit = 47ull << 20;
    };
    form->Defragmem(100000);
    ASSERT_EQ(blocks.commits.size(), 2u);
    EXPECT_EQ(blocks.commits[0].size, 48ull << 20);
    EXPECT_EQ(blocks.commits[0].block, nullptr);
    EXPECT_EQ(blocks.commits[1].size, 47ull << 20);
    ASSERT_NE(blocks.commits[1].block, nullptr);
    ASSERT_EQ(blocks.releases.size(), 1u);
    EXPECT_TRUE(blocks.releases[0].zeroFilled);
}

// While the block is written the machine is looked at again before every 32 MB slice, and the fill
// stops as soon as nothing is left above the reserve: another program's allocation wins. The block
// goes back, the recovery ends as any other (idle icon, timer on), and the trace's last line of the
// recovery says how much was written.
TEST_F(TrayForm, TheFillStopsAndGivesTheBlockBackWhenTheRoomRunsOut)
{
    constexpr std::uint64_t MiB = 1ull << 20;
    struct Case {
        const char* what;
        std::int32_t amountMb;
        int roomGoneAtCheck;  // the check before this slice (1 = the first) finds no room; 0: never
        std::uint64_t written;
    };
    // Blocks of three slices, the last a short one.
    const Case cases[] = {
        {"room gone before the first slice", 80, 1, 0},
        {"room gone after one slice", 80, 2, 32 * MiB},
        {"room gone before the last slice", 80, 3, 64 * MiB},
        {"room lasts: the whole block", 80, 0, 80 * MiB},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        blocks.commits.clear();
        blocks.releases.clear();
        blocks.limit = 256 * MiB;
        blocks.largestQueries = 0;
        // The first question fits the block; the checks of the fill come after it.
        blocks.onLargestQuery = [&] {
            if (c.roomGoneAtCheck > 0 && blocks.largestQueries == 1 + c.roomGoneAtCheck)
                blocks.limit = 0;
        };
        const auto trace = traced([&] { form->Defragmem(c.amountMb); });
        ASSERT_EQ(blocks.commits.size(), 1u);
        EXPECT_EQ(blocks.commits[0].size, static_cast<std::uint64_t>(c.amountMb) * MiB);
        ASSERT_EQ(blocks.releases.size(), 1u);
        EXPECT_EQ(blocks.releases[0].zeroPrefix, c.written);
        EXPECT_EQ(blocks.outstanding(), 0u);
        // One look per slice written, and the one that stopped it.
        const int slices = static_cast<int>((c.written + 32 * MiB - 1) / (32 * MiB));
        EXPECT_EQ(blocks.largestQueries, 1 + slices + (c.roomGoneAtCheck > 0 ? 1 : 0));
        const auto end = std::find_if(trace.begin(), trace.end(),
                                      [](const std::string& l) { return l.rfind("EndMemoryRecovery(", 0) == 0; });
        ASSERT_NE(end, trace.end());
        EXPECT_EQ(*end, "EndMemoryRecovery(" + std::to_string(c.written) + ")");
        EXPECT_EQ(blocks.recoveriesBegun, blocks.recoveriesEnded);
        EXPECT_TRUE(form->Timer1->Enabled());
        EXPECT_EQ(calls(trace, {"LoadIconA"}).back(), "LoadIconA IconEnabled");
    }
    EXPECT_TRUE(tm.dialogs.errors().empty());
}

// An amount beyond what the machine can back commits the largest block it can, so that a free-up on a
// machine without swap still frees what it safely can; amounts within reach are committed as asked.
// The trace shows the room asked for and the size committed.
TEST_F(TrayForm, AnAmountBeyondTheMachineCommitsTheLargestBlockItCanBack)
{
    start();
    blocks.limit = 48ull << 20;
    struct Case {
        const char* what;
        std::function<void()> recover;
        std::uint64_t committed;
    };
    const Case cases[] = {
        {"far beyond", [&] { form->Defragmem(100000); }, 48ull << 20},
        {"one megabyte beyond", [&] { form->Defragmem(49); }, 48ull << 20},
        {"exactly the room", [&] { form->Defragmem(48); }, 48ull << 20},
        {"within reach", [&] { form->Defragmem(16); }, 16ull << 20},
        {"the largest 32-bit amount", [&] { form->Defragmem(INT32_MAX); }, 48ull << 20},
        {"a manual free-up: 16 MB plus 30 MB free", [&] { form->PopMenu1->Click(); }, 46ull << 20},
        {"a manual free-up beyond", [&] { form->State.MenuAmount1 = 40; form->PopMenu1->Click(); }, 48ull << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        blocks.commits.clear();
        blocks.releases.clear();
        const auto trace = traced(c.recover);
        ASSERT_EQ(blocks.commits.size(), 1u);
        EXPECT_EQ(blocks.commits[0].size, c.committed);
        ASSERT_NE(blocks.commits[0].block, nullptr);
        ASSERT_EQ(blocks.releases.size(), 1u);
        EXPECT_TRUE(blocks.releases[0].zeroFilled);
        const auto alloc = std::find_if(trace.begin(), trace.end(),
                                        [](const std::string& l) { return l.rfind("VirtualAlloc(", 0) == 0; });
        ASSERT_NE(alloc, trace.end());
        EXPECT_EQ(alloc->substr(0, alloc->find(" = ")),
                  "VirtualAlloc(NULL, " + std::to_string(c.committed) + ", 0x1000, 0x204)");
        ASSERT_NE(alloc, trace.begin());
        EXPECT_EQ(*(alloc - 1), "GetLargestCommitSize() = " + std::to_string(48ull << 20));
    }
    EXPECT_TRUE(tm.dialogs.errors().empty());
}

// The same on the host's own blocks, whose room is the kernel's figures less the reserve: a 4 GB machine
// (256 MB reserve) with a gigabyte available, whose available memory falls to the reserve after the
// first slice. Meanwhile the program is the first the kernel would end, and is not afterwards.
TEST_F(TrayForm, OnTheHostTheFillStopsWhenAvailableMemoryFallsToTheReserve)
{
    constexpr std::uint64_t MiB = 1ull << 20;
    auto oomScore = [] {
        std::ifstream in("/proc/self/oom_score_adj");
        int score = -1;
        in >> score;
        return score;
    };
    const int before = oomScore();
    start();
    platform::host::HostVirtualMemory host(&tm.memory);
    tm.machine().virtualMemory = &host;
    tm.memory.figures.totalPhys = 4096 * MiB;
    tm.memory.figures.memAvailable = 1024 * MiB;
    const std::uint64_t reserve = platform::host::HostVirtualMemory::safetyReserve(tm.memory.figures);
    int scoreDuringFill = 0;
    // Questions: the room, the commit's own, then one before each slice.
    tm.memory.queries = 0;
    tm.memory.onQuery = [&] {
        if (tm.memory.queries == 4) {
            scoreDuringFill = oomScore();
            tm.memory.figures.memAvailable = reserve;
        }
    };
    const auto trace = traced([&] { form->Defragmem(96); });
    tm.machine().virtualMemory = &blocks;
    EXPECT_EQ(calls(trace, {"VirtualAlloc", "VirtualFree", "EndMemoryRecovery"}),
              (std::vector<std::string>{"VirtualAlloc", "VirtualFree", "EndMemoryRecovery"}));
    EXPECT_NE(std::find(trace.begin(), trace.end(), "GetLargestCommitSize() = 0"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "EndMemoryRecovery(" + std::to_string(32 * MiB) + ")"),
              trace.end())
        << ::testing::PrintToString(trace);
    const auto released = std::find_if(trace.begin(), trace.end(),
                                       [](const std::string& l) { return l.rfind("VirtualFree(", 0) == 0; });
    ASSERT_NE(released, trace.end());
    EXPECT_EQ(released->substr(released->size() - 4), " = 1");
    EXPECT_EQ(scoreDuringFill, 1000);
    EXPECT_EQ(oomScore(), before);
    EXPECT_TRUE(form->Timer1->Enabled());
}

TEST_F(TrayForm, AClipboardHeldOpenIsReportedAndTheTimerRunsAgain)
{
    setDword("AutoclearClipboard", 1);
    setDword("Disable_CPU_detect", 1);
    start();
    clipboard.refuse = true;
    tm.memory.setMegabytes(64, 3);
    tick();
    EXPECT_EQ(tm.dialogs.errors(), std::vector<std::string>{"Cannot open clipboard"});
    EXPECT_TRUE(form->Timer1->Enabled());
}

TEST_F(TrayForm, DisableAndEnableFromTheMenu)
{
    start();
    form->Disable_PopMenu->Click();
    EXPECT_EQ(form->State.RecoveryState, 0);
    EXPECT_EQ(form->Disable_PopMenu->Caption, "Enable Pelmora");
    EXPECT_EQ(dword("Pelmora_Stat"), 0);
    form->Disable_PopMenu->Click();
    EXPECT_EQ(form->State.RecoveryState, 1);
    EXPECT_EQ(form->Disable_PopMenu->Caption, "Disable Pelmora");
    EXPECT_EQ(dword("Pelmora_Stat"), 1);
}

TEST_F(TrayForm, AStrayEnabledStateReadsAsEnabledAndTogglesToOne)
{
    setDword("Pelmora_Stat", 5);
    start();
    EXPECT_EQ(form->Disable_PopMenu->Caption, "Disable Pelmora");
    form->Disable_PopMenu->Click();
    EXPECT_EQ(dword("Pelmora_Stat"), 1);
}

TEST_F(TrayForm, PowerCommandsAskFirstAndOnlyYesActs)
{
    start();
    struct Case {
        vcl::TMenuItem* item;
        const char* question;
        UINT flags;  // ExitWindowsEx flags, or 0 for the suspend request
    } cases[] = {
        {form->RestartWindows1, "Do you want to restart your computer now?", EWX_REBOOT},
        {form->SuspendsWindows1, "Do you want to suspend your computer now?", 0},
        {form->QuickShutdown1, "Do you want to shutdown your computer now?", EWX_SHUTDOWN},
    };
    for (const Case& c : cases) {
        power.calls.clear();
        tm.dialogs.shown.clear();
        tm.dialogs.setNextAnswer(platform::DialogButton::No);
        c.item->Click();
        ASSERT_EQ(tm.dialogs.shown.size(), 1u);
        EXPECT_EQ(tm.dialogs.shown[0].title, "Confirm");
        EXPECT_EQ(tm.dialogs.shown[0].message, c.question);
        EXPECT_TRUE(power.calls.empty()) << c.question;

        tm.dialogs.setNextAnswer(platform::DialogButton::Yes);
        c.item->Click();
        bool requested = false;
        for (const auto& call : power.calls) {
            if (call.call == FakePower::Call::ExitWindows)
                requested = call.flags == c.flags;
            if (call.call == FakePower::Call::SetSystemPowerState)
                requested = c.flags == 0 && call.suspend;
        }
        EXPECT_TRUE(requested) << c.question;
    }
}

TEST_F(TrayForm, ManualFreeUpsAddTheFreeMegabytes)
{
    setFloat("Menu1", 2.7);
    start();
    tick();  // FreeRAM 30
    EXPECT_EQ(form->PopMenu1->Caption, "Free up 2.7 MB");
    form->PopMenu1->Click();
    form->PopMenu3->Click();
    ASSERT_EQ(blocks.commits.size(), 2u);
    EXPECT_EQ(blocks.commits[0].size, 32ull << 20);
    EXPECT_EQ(blocks.commits[1].size, 34ull << 20);
}

TEST_F(TrayForm, OpenAndDoubleClickStartTheManagerFromTheInstallFolder)
{
    start();
    form->Open1->Click();
    bool defaultAction = true;
    form->TrayIcon1DoubleClick(form->TrayIcon1, vcl::mbMiddle, defaultAction);
    EXPECT_FALSE(defaultAction);
    ASSERT_EQ(processes.started.size(), 2u);
    EXPECT_EQ(processes.started[0].program, std::filesystem::current_path() / "Manager");
    EXPECT_EQ(processes.started[1].program, std::filesystem::current_path() / "Manager");
}

TEST_F(TrayForm, CloseRemovesTheIcon)
{
    start();
    ASSERT_EQ(area.iconCount(), 1u);
    form.reset();
    EXPECT_EQ(area.iconCount(), 0u);
}

TEST(FreeUpCaption, ShortestGeneralForm)
{
    const std::pair<double, const char*> cases[] = {
        {16, "Free up 16 MB"}, {2.5, "Free up 2.5 MB"}, {2.7, "Free up 2.7 MB"}, {0, "Free up 0 MB"},
        {1e15, "Free up 1E15 MB"}, {1.5e-7, "Free up 1.5E-7 MB"}, {-2.5e20, "Free up -2.5E20 MB"}, {123456789012345, "Free up 123456789012345 MB"}, {0.1, "Free up 0.1 MB"},
        // One rule at each boundary of the fixed form, decided on the value rounded to 15 digits.
        {0.00005, "Free up 0.00005 MB"}, {0.00001, "Free up 0.00001 MB"}, {0.00000999, "Free up 9.99E-6 MB"},
        {999999999999999, "Free up 999999999999999 MB"}, {999999999999999.9, "Free up 1E15 MB"},
    };
    for (const auto& [amount, caption] : cases)
        EXPECT_EQ(FreeUpCaption(amount), caption);
}
