// The one-second tick through the tray monitor's form, with a processor load that the test chooses:
// when the load is sampled and how it is rounded, what a load at the threshold does in either branch,
// the periodic branch's edges, the recovery's first steps, and the icon a tick or a start leaves.
#include "tray/Unit1.h"

#include "FakePerformanceData.h"
#include "TrayMachine.h"
#include "common/CpuLoadSampler.h"
#include "common/Settings.h"
#include "services/Registry.h"
#include "vcl/Forms.h"
#include "vcl/Registry.h"
#include "win32/Gdi.h"
#include "win32/Shell.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace testing_machine;

namespace {

constexpr std::int64_t kSecond = 10000000;  // idle time in 100 ns units

// A sound and a clipboard that look at the form when the recovery reaches them.
// (A missing file falls back to the default sound: one request, told once.)
struct WatchingSound : FakeSound {
    std::function<void()> onPlay;
    platform::SoundResult playFile(const std::filesystem::path& file) override
    {
        tell();
        return FakeSound::playFile(file);
    }
    platform::SoundResult playDefault() override
    {
        tell();
        return FakeSound::playDefault();
    }

private:
    void tell()
    {
        if (onPlay && !m_told)
            onPlay();
        m_told = true;
    }
    bool m_told = false;
};
struct WatchingClipboard : FakeClipboard {
    std::function<void()> onClear;
    bool clear() override
    {
        if (onClear)
            onClear();
        return FakeClipboard::clear();
    }
};

class Tick : public ::testing::Test, public TrayMachine {
protected:
    FakePerformanceData perf;
    WatchingSound watchedSound;
    WatchingClipboard watchedClipboard;
    std::unique_ptr<TForm1> form;
    std::int64_t idle = 50 * kSecond;
    std::uint32_t stamp = 0;  // ms after the performance block's base time

    void SetUp() override
    {
        tm.machine().performanceData = &perf;
        tm.machine().sound = &watchedSound;
        tm.machine().clipboard = &watchedClipboard;
        CpuLoadSamplerStart();
        serveLoad(0);
    }
    void TearDown() override
    {
        form.reset();
        CpuLoadSamplerEnd();
    }

    void set(const char* name, DWORD v)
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
    void start() { form = std::make_unique<TForm1>(nullptr); }

    // The next block the processor sample reads: one second later, busy for `load` of it.
    void serveLoad(double load)
    {
        stamp += 1000;
        idle += static_cast<std::int64_t>((1 - load) * kSecond);
        PerfBlockSpec block;
        block.time = perfTimeAfter(stamp);
        block.objects.push_back(PerfObjectSpec{238, {6}, {idle}, {}});
        perf.serve(block);
    }
    // One tick a second after the last, with the processor `load` busy over that second.
    void tick(double load = 0)
    {
        serveLoad(load);
        tm.clock.advance(1000);
        vcl::Application->Guard([&] { form->Timer1Timer(form->Timer1); });
    }
    std::size_t recoveries() const { return blocks.commits.size(); }
};

TEST_F(Tick, TheLoadIsSampledOnlyWithTheCheckOnRoundedHalfToEvenAndZeroWhenTheSamplerFails)
{
    start();
    tick();  // the first sample only sets the base
    const struct {
        double load;
        double percent;
    } cases[] = {{0.125, 12}, {0.375, 38}, {0.625, 62}, {0.875, 88}, {0.5, 50}, {1, 100}};
    for (const auto& c : cases) {
        tick(c.load);
        EXPECT_EQ(form->State.CpuLoad, c.percent) << c.load;
    }
    // A block without the processor object makes the sampler raise: a quiet processor, not the last load.
    perf.serve(PerfBlockSpec{});
    tm.clock.advance(1000);
    vcl::Application->Guard([&] { form->Timer1Timer(form->Timer1); });
    EXPECT_EQ(form->State.CpuLoad, 0);
    EXPECT_TRUE(tm.dialogs.errors().empty());

    // With the check off the processor is never asked, and the last load stands.
    tick(0.5);
    tick(0.5);
    ASSERT_EQ(form->State.CpuLoad, 50);
    set("Disable_CPU_detect", 1);
    set("Update", 1);
    tick(0.125);  // the reload comes before the sample: this tick samples no more
    const std::size_t queries = perf.queries.size();
    tick(0.125);
    tick(0.125);
    EXPECT_EQ(perf.queries.size(), queries);
    EXPECT_EQ(form->State.CpuLoad, 50);
}

// A load equal to the threshold is busy: it holds back the low-memory and the periodic recovery alike,
// while one a point below lets them run after the three-second hold.
TEST_F(Tick, ALoadEqualToTheThresholdIsBusyInBothBranches)
{
    setFloat("FreeCPU", 50);
    setFloat("FreeTime", 0.05);  // a period of 3 s
    const struct {
        const char* branch;
        unsigned freeMb;
        double load;
        bool recovers;
    } cases[] = {
        {"low memory", 3, 0.5, false},
        {"low memory", 3, 0.49, true},
        {"periodic", 30, 0.5, false},
        {"periodic", 30, 0.49, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.branch) + " at " + std::to_string(c.load));
        blocks.commits.clear();
        tm.memory.setMegabytes(64, c.freeMb);
        start();
        tick();
        for (int i = 0; i < 10; ++i)
            tick(c.load);
        EXPECT_EQ(recoveries() > 0, c.recovers);
        form.reset();
    }
}

// The periodic branch's edges through the form (period 3 s, the check off so no load holds it back):
// free memory equal to the minimum is not low and recovers nothing periodically either; nor is free
// memory below the minimum with a target at or below it; only "Pelmora_Stat" 1 starts a period.
TEST_F(Tick, ThePeriodicBranchAtItsEdges)
{
    const struct {
        const char* what;
        unsigned freeMb;
        DWORD minimum, target, stat;
        std::int64_t amount;  // the periodic recovery's megabytes, or 0 for none
    } cases[] = {
        {"free above the minimum", 30, 4, 16, 1, 32},
        {"free equal to the minimum", 4, 4, 16, 1, 0},
        {"target equal to free, below the minimum", 3, 4, 3, 1, 0},
        {"target below free, below the minimum", 3, 4, 2, 1, 0},
        {"disabled", 30, 4, 16, 0, 0},
        {"a stray state of 2", 30, 4, 16, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set("Disable_CPU_detect", 1);
        setFloat("FreeTime", 0.05);
        set("Minimum Free RAM", c.minimum);
        set("Target Fre RAM", c.target);
        set("Pelmora_Stat", c.stat);
        blocks.commits.clear();
        tm.memory.setMegabytes(64, c.freeMb);
        start();
        for (int i = 0; i < 8; ++i)
            tick();
        if (c.amount == 0) {
            EXPECT_EQ(recoveries(), 0u);
        } else {
            ASSERT_GE(recoveries(), 1u);
            EXPECT_EQ(blocks.commits[0].size, static_cast<std::uint64_t>(c.amount) << 20);
        }
        form.reset();
    }
}

// The timer is stopped before anything else, so that no tick comes while the sound plays or the
// clipboard is cleared; both come before the memory is touched.
TEST_F(Tick, TheRecoveryStopsTheTimerFirstThenPlaysThenClearsTheClipboard)
{
    set("PlaySound", 1);
    set("AutoclearClipboard", 1);
    start();
    std::vector<std::string> steps;
    watchedSound.onPlay = [&] {
        steps.push_back(std::string("sound, timer ") + (form->Timer1->Enabled() ? "on" : "off"));
    };
    watchedClipboard.onClear = [&] {
        steps.push_back(std::string("clipboard, timer ") + (form->Timer1->Enabled() ? "on" : "off") +
                        ", blocks " + std::to_string(blocks.commits.size()));
    };
    form->Defragmem(8);
    EXPECT_EQ(steps, (std::vector<std::string>{"sound, timer off", "clipboard, timer off, blocks 0"}));
    EXPECT_EQ(blocks.commits.size(), 1u);
    EXPECT_TRUE(form->Timer1->Enabled());
}

// Each tick draws the icon again: with the level icon the picture follows the free megabytes.
TEST_F(Tick, ATickRedrawsTheIcon)
{
    set("RAMIcon", 1);
    start();
    tick();
    const std::size_t before = area.messages.size();
    tm.memory.setMegabytes(64, 29);
    tick();
    ASSERT_GT(area.messages.size(), before);
    const auto& last = area.messages.back();
    EXPECT_EQ(last.message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_NE(last.icon.icon, area.messages[before - 1].icon.icon);
    EXPECT_EQ(last.icon.tip, "Pelmora (29 MB)");
}

// A start with the automatic recovery off puts the disabled picture in the area from the first.
TEST_F(Tick, AStartWithTheRecoveryOffAddsTheDisabledIcon)
{
    set("Pelmora_Stat", 0);
    start();
    int added = 0;
    for (const auto& m : area.messages)
        if (m.message == static_cast<DWORD>(NIM_ADD)) {
            ++added;
            EXPECT_EQ(m.icon.icon, LoadIconA(nullptr, "IconDisabled"));
        }
    EXPECT_EQ(added, 1);
    EXPECT_EQ(area.messages.back().icon.icon, LoadIconA(nullptr, "IconDisabled"));
}

// "Close Pelmora" ends the program as its main form: the loop ends and the icon leaves the area.
TEST_F(Tick, ClosePelmoraThroughTheMenuRemovesTheIcon)
{
    TForm1* main = nullptr;
    vcl::Application->CreateForm(main);
    ASSERT_EQ(area.iconCount(), 1u);
    main->Close1->Click();
    EXPECT_TRUE(vcl::Application->Terminated);
    vcl::Application->Run();  // ends at once, freeing the form
    vcl::Application->Terminated = false;
    EXPECT_EQ(area.iconCount(), 0u);
    EXPECT_EQ(area.messages.back().message, static_cast<DWORD>(NIM_DELETE));
}

// A log-out, kill or Ctrl+C during a recovery stops the fill at once, rather than after every byte of
// a block of gigabytes; the loop then ends the program as the signal ends it at any other time: the
// form closes and the icon leaves the area. Each signal is raised the moment the block is committed.
struct SignallingBlocks : FakeVirtualMemory {
    int signal = 0;
    void* commit(std::uint64_t size) override
    {
        void* block = FakeVirtualMemory::commit(size);
        if (signal)
            std::raise(signal);
        return block;
    }
};

TEST_F(Tick, AnEndingSignalDuringTheFillStopsItAndEndsTheProgram)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        SignallingBlocks signalling;
        tm.machine().virtualMemory = &signalling;
        static int argc = 1;
        static char name[] = "tests";
        static char* argv[] = {name, nullptr};
        vcl::Application->Initialize(argc, argv);  // catches the ending signals until Run returns
        TForm1* main = nullptr;
        vcl::Application->CreateForm(main);
        vcl::Application->ShowMainForm = false;
        ASSERT_EQ(area.iconCount(), 1u);

        signalling.signal = signal;
        main->Defragmem(16);
        ASSERT_EQ(signalling.commits.size(), 1u);
        ASSERT_EQ(signalling.releases.size(), 1u);
        EXPECT_FALSE(signalling.releases[0].zeroFilled) << "the fill ran on after the signal";
        EXPECT_EQ(signalling.outstanding(), 0u);
        EXPECT_TRUE(vcl::Application->EndingSignalled());

        // The loop takes the signal up as soon as it runs; a loop that never ends it is stopped here.
        bool stuck = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            stuck = true;
            vcl::Application->Terminate();
        });
        watchdog.start(5000);
        vcl::Application->Run();
        EXPECT_FALSE(stuck) << "the signal did not end the loop";
        vcl::Application->Terminated = false;
        vcl::Application->ShowMainForm = true;
        EXPECT_EQ(area.iconCount(), 0u);
        EXPECT_EQ(area.messages.back().message, static_cast<DWORD>(NIM_DELETE));
        EXPECT_FALSE(vcl::Application->EndingSignalled()) << "a later run would start stopped";
        tm.machine().virtualMemory = &blocks;
    }
}

// The settings store as it is, refusing every write while `refuse` is set: a store that cannot be
// written (another program holding it, say) at the start.
class RefusingRegistry : public platform::RegistryStore {
public:
    explicit RefusingRegistry(platform::RegistryStore& inner) : m_inner(inner) {}
    bool refuse = true;
    KeyId rootKey(platform::Hive hive) override { return m_inner.rootKey(hive); }
    LONG openKey(KeyId parent, std::string_view path, KeyId& key) override
    {
        return m_inner.openKey(parent, path, key);
    }
    LONG createKey(KeyId parent, std::string_view path, KeyId& key, bool& created) override
    {
        return m_inner.createKey(parent, path, key, created);
    }
    LONG deleteKey(KeyId parent, std::string_view path) override
    {
        return refuse ? ERROR_ACCESS_DENIED : m_inner.deleteKey(parent, path);
    }
    LONG queryValue(KeyId key, std::string_view name, platform::RegValue& value) override
    {
        return m_inner.queryValue(key, name, value);
    }
    LONG setValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, std::size_t size) override
    {
        return refuse ? ERROR_ACCESS_DENIED : m_inner.setValue(key, name, type, data, size);
    }
    LONG deleteValue(KeyId key, std::string_view name) override
    {
        return refuse ? ERROR_ACCESS_DENIED : m_inner.deleteValue(key, name);
    }
    LONG enumKey(KeyId key, DWORD index, std::string& name) override { return m_inner.enumKey(key, index, name); }
    LONG enumValue(KeyId key, DWORD index, platform::RegValue& value) override
    {
        return m_inner.enumValue(key, index, value);
    }

private:
    platform::RegistryStore& m_inner;
};

// A start that cannot record its folder shows why and leaves nothing running: no timer, no icon. The
// program's entry ends it then, as nothing is left to reach or close it with.
TEST_F(Tick, AStartThatFailsLeavesTheTimerOffAndNoIcon)
{
    platform::RegistryStore* real = tm.machine().registry;
    RefusingRegistry refusing(*real);
    tm.machine().registry = &refusing;
    start();
    tm.machine().registry = real;
    EXPECT_EQ(tm.dialogs.errors().size(), 1u);
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_EQ(area.iconCount(), 0u);
}

// The icon goes to the area with the program's own picture, before the first tick draws it.
TEST_F(Tick, TheIconIsAddedWithTheProgramsPicture)
{
    start();
    int added = 0;
    for (const auto& m : area.messages)
        if (m.message == static_cast<DWORD>(NIM_ADD)) {
            ++added;
            EXPECT_EQ(m.icon.icon, LoadIconA(nullptr, "MAINICON"));
        }
    EXPECT_EQ(added, 1);
}

}  // namespace
