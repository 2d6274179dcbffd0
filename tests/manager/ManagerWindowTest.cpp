// The Manager's window as a whole: opening on an empty key, the figures it measures, Apply's order and
// its failure, Cancel, the restart question and the change of page.
#include "ManagerFixture.h"

#include "win32/Power.h"
#include "win32/Registry.h"
#include "win32/Trace.h"
#include "win32/User.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstdlib>
#include <fstream>
#include <regex>

using namespace manager_test;

namespace {

TEST_F(ManagerTest, OpensOnAnEmptyKeyWithTheDefaultsAndNothingToApply)
{
    // The form is constructed but not shown, so what follows is the work of construction alone,
    // with the 64 MB total and 32 MB free that SetUp gave the machine.
    auto form = open();
    const std::string dir = form->InstallDir;
    // With an empty folder the later comparisons would shrink to bare suffixes such as
    // "\confirmation.wav" and could still pass, so the test stops here.
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(text("CurrentDir"), dir);

    // The window itself.
    EXPECT_EQ(form->Caption(), "Pelmora Manager");
    EXPECT_EQ(form->ClientWidth(), 404);
    EXPECT_EQ(form->ClientHeight(), 412);
    EXPECT_EQ(FindWindowA("TForm1", "Pelmora Manager"), form->Handle());
    EXPECT_EQ(form->PageControl1->ActivePageIndex(), 0);
    auto* tabs = widget<QTabWidget>(*form, "PageControl1");
    // The null entry keeps the sponsor's page at index 5 in the count of seven while leaving its
    // caption unchecked.
    const char* captions[] = {"Pelmora", "Options", "Disk Cache", "File Cache", "Tweak", nullptr, "About"};
    ASSERT_EQ(tabs->count(), 7);
    for (int i = 0; i < 7; ++i) {
        if (captions[i]) {
            EXPECT_EQ(tabs->tabText(i).toStdString(), captions[i]);
        }
    }

    // The defaults for 64 MB: target 16, minimum 4, 2 MB every 3 minutes below 90 %, menus 16, 8, 4.
    EXPECT_EQ(form->RxSlider1->Value(), 16);
    EXPECT_EQ(widget<QLabel>(*form, "Label18")->text(), "16 MB");
    EXPECT_EQ(form->RxSlider2->Value(), 4);
    EXPECT_EQ(widget<QLabel>(*form, "Label31")->text(), "4 MB");
    const std::pair<const char*, const char*> fields[] = {{"RxSpinEdit1", "2"},  {"RxSpinEdit2", "3"},
                                                          {"RxSpinEdit7", "90"}, {"RxSpinEdit3", "16"},
                                                          {"RxSpinEdit4", "8"},  {"RxSpinEdit5", "4"}};
    for (auto [name, shown] : fields)
        EXPECT_EQ(widget<QLineEdit>(*form, name)->text(), shown) << name;
    for (const char* name : {"CheckBox6", "CheckBox7", "CheckBox3", "CheckBox5", "CheckBox1"})
        EXPECT_FALSE(widget<QCheckBox>(*form, name)->isChecked()) << name;
    EXPECT_TRUE(widget<QCheckBox>(*form, "CheckBox2")->isChecked()) << "autostart is on when missing";
    EXPECT_EQ(form->Edit1->Text(), dir + "\\confirmation.wav");
    EXPECT_FALSE(form->Edit1->Enabled());
    EXPECT_FALSE(form->SpeedButton1->Enabled());
    EXPECT_EQ(form->FormStyle(), vcl::fsNormal);

    // Clean, with the autostart entry already written and nothing else but "CurrentDir".
    EXPECT_FALSE(widget<QPushButton>(*form, "Button2")->isEnabled());
    EXPECT_FALSE(form->RestartNeeded);
    EXPECT_EQ(runEntry(), dir + "\\Pelmora.exe");
    // exists() opens the key with creation allowed, so asking may make the key itself but not the
    // value; a missing value still reads as missing.
    EXPECT_FALSE(exists("Target Fre RAM"));
    EXPECT_FALSE(exists("Update"));
    EXPECT_EQ(form->Label8->Caption(), "");
    EXPECT_EQ(form->Label9->Caption(), "");
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(form->Timer1->Interval(), 800u);
}

TEST_F(ManagerTest, RangesFollowTheMachinesMemory)
{
    // sliderMax is the total in megabytes, capped at 65535, and menuMax is the same. periodicMax
    // is half of it rounded down: 15 gives 7, and the capped 65535 gives 32767.
    struct Case {
        std::uint64_t totalMb;
        int sliderMax, periodicMax, menuMax;
    };
    // 24 GB shows in full; beyond 64 GB the 16-bit figure saturates rather than wrapping to nothing.
    const Case cases[] = {
        {64, 64, 32, 64}, {15, 15, 7, 15}, {24576, 24576, 12288, 24576}, {131072, 65535, 32767, 65535}};
    for (const Case& c : cases) {
        // The total has to be in place before the form is made, because the ranges are set during
        // opening; each round therefore gets its own form.
        setMemory(c.totalMb, 1);
        auto form = open();
        EXPECT_EQ(form->TotalRamMB, c.sliderMax);
        EXPECT_EQ(form->RxSlider1->MaxValue(), c.sliderMax);
        EXPECT_EQ(form->RxSlider2->MaxValue(), c.sliderMax);
        EXPECT_EQ(form->RxSpinEdit1->MaxValue(), c.periodicMax);
        for (vcl::TRxSpinEdit* menu : {form->RxSpinEdit3, form->RxSpinEdit4, form->RxSpinEdit5})
            EXPECT_EQ(menu->MaxValue(), c.menuMax);
        // These two limits are minutes and percent, so they stay the same for all the memory sizes
        // above.
        EXPECT_EQ(form->RxSpinEdit2->MaxValue(), 60);
        EXPECT_EQ(form->RxSpinEdit7->MaxValue(), 100);
    }
}

TEST_F(ManagerTest, AboutFiguresAreFilledOnceWhenTheWindowOpens)
{
    struct Case {
        std::uint64_t total, free, swap, swapFree;
        const char *totalText, *freeText, *swapText, *swapFreeText;
        int freePercent, swapPercent;
    };
    // Percentages are whole numbers rounded down: 1000 of 1024 MB is 97.66 and shows as 97, while
    // 16 of 64 MB is exactly 25.
    const Case cases[] = {
        {64, 16, 100, 50, "64 MB", "16 MB", "100 MB", "50 MB", 25, 50},
        {64, 16, 0, 0, "64 MB", "16 MB", "0 MB", "0 MB", 25, 0}, // no swap at all: 0 %, not a division by 0
        {1024, 1000, 2048, 2048, "1024 MB", "1000 MB", "2048 MB", "2048 MB", 97, 100},
    };
    for (const Case& c : cases) {
        setMemory(c.total, c.free, c.swap, c.swapFree);
        auto form = open();
        EXPECT_EQ(form->Label24->Caption(), c.totalText);
        EXPECT_EQ(form->Label25->Caption(), c.freeText);
        EXPECT_EQ(form->Label27->Caption(), c.swapText);
        EXPECT_EQ(form->Label28->Caption(), c.swapFreeText);
        EXPECT_EQ(form->FreeRamPercent, c.freePercent);
        EXPECT_EQ(form->SwapFreePercent, c.swapPercent);
        EXPECT_EQ(form->ProgressBar1->Position(), c.freePercent);
        EXPECT_EQ(form->ProgressBar2->Position(), c.swapPercent);
    }
}

// The relay trace of the registry writes that one Apply makes, as value names in order.
class TraceFile {
  public:
    // The process id in the name keeps test processes running at the same time out of each other's
    // trace. A file left over under the same name is removed before tracing starts, so old lines
    // cannot be counted.
    TraceFile() : m_path(std::filesystem::temp_directory_path() / ("pelmora-trace-" + std::to_string(::getpid())))
    {
        std::filesystem::remove(m_path);
        ::setenv("PELMORA_TRACE", m_path.c_str(), 1);
        // configure() takes no arguments and picks up the variable, so it has to follow setenv
        // here and unsetenv in the destructor.
        platform::trace::configure();
    }
    // Tracing is switched off before the file is deleted, so later registry calls do not write to
    // a file that is going away. Names must be read out before this runs.
    ~TraceFile()
    {
        ::unsetenv("PELMORA_TRACE");
        platform::trace::configure();
        std::filesystem::remove(m_path);
    }
    // Returns the names in the order the calls were traced, repeats included; a file that cannot
    // be opened gives an empty list.
    std::vector<std::string> writtenNames() const
    {
        std::vector<std::string> names;
        std::ifstream in(m_path);
        // The pattern skips the first argument up to its comma and captures the quoted name after
        // it. A backslash pair counts as one unit, so an escaped quote does not end the name, and
        // escapes stay as written in the trace. An empty name "" matches too and yields an empty
        // string. The "re" delimiter is needed because the pattern itself contains )" which would
        // end a plain raw string.
        const std::regex set(R"re(^RegSetValueExA\([^,]*, "((?:[^"\\]|\\.)*)")re");
        for (std::string line; std::getline(in, line);)
            if (std::smatch m; std::regex_search(line, m, set))
                names.push_back(m[1]);
        return names;
    }

  private:
    std::filesystem::path m_path;
};

TEST_F(ManagerTest, ApplyWritesEveryValueInItsOrderAndUpdateLast)
{
    auto form = open();
    // Button2 starts disabled and Qt's click() does nothing on a disabled button, so a setting
    // must change first.
    form->RxSlider1->SetValue(20);
    std::vector<std::string> names;
    {
        // Tracing begins after the form has opened, which leaves out the writes made by opening
        // itself, such as "CurrentDir". The names are copied out before the closing brace deletes
        // the file.
        TraceFile trace;
        widget<QPushButton>(*form, "Button2")->click();
        names = trace.writtenNames();
    }
    // The comparison covers order and count, so an extra or repeated write fails as well. "Update"
    // has to come last because it is the flag a running tray monitor reloads on: set earlier, it
    // could make the monitor read a half-written set.
    const std::vector<std::string> expected = {
        "",        // the selected file-system template, the system's values first
        "Pelmora", // the autostart entry, before the settings
        "Disable_CPU_Detect",
        "Always on Top",
        "Target Fre RAM",
        "Minimum Free RAM",
        "FreeValue1",
        "FreeTime",
        "FreeCPU",
        "Menu1",
        "Menu2",
        "Menu3",
        "AutoClearClipboard",
        "RAMIcon",
        "PlaySound",
        "Music",
        "AutoStart",
        "Pelmora", // the reload keeps the entry in line
        "Update",
    };
    EXPECT_EQ(names, expected);

    // Each in its kind: flags and levels as double words, amounts as 8-byte floats, the path as text.
    EXPECT_EQ(integer("Disable_CPU_detect"), 0);
    // integer() returns nothing unless the value is stored as a double word, and floating()
    // nothing unless it is 8 bytes of binary, so these lines check the stored type together with
    // the number. 20 is the slider's new value; the others are the defaults for 64 MB.
    EXPECT_EQ(integer("Target Fre RAM"), 20);
    EXPECT_EQ(integer("Minimum Free RAM"), 4);
    EXPECT_EQ(floating("FreeValue1"), 2.0);
    EXPECT_EQ(floating("FreeTime"), 3.0);
    EXPECT_EQ(floating("FreeCPU"), 90.0);
    EXPECT_EQ(floating("Menu1"), 16.0);
    EXPECT_EQ(floating("Menu2"), 8.0);
    EXPECT_EQ(floating("Menu3"), 4.0);
    // The case differs from the traced "AutoClearClipboard"; registry value names are matched
    // without regard to case, so this finds the same value.
    EXPECT_EQ(integer("AutoclearClipboard"), 0);
    EXPECT_EQ(integer("AutoStart"), 1);
    EXPECT_EQ(text("Music"), form->InstallDir + "\\confirmation.wav");
    EXPECT_EQ(integer("Update"), 1);
    EXPECT_FALSE(exists("Pelmora_Stat")) << "the Manager never writes it";
    EXPECT_FALSE(form->Button2->Enabled());
    EXPECT_TRUE(machine.dialogs.shown.empty());
}

TEST_F(ManagerTest, AFailedWriteStopsApplyWhereItFailed)
{
    auto form = open();
    form->RxSlider1->SetValue(20);
    // With the flag set, a completed Apply would go on to the restart question. The flag still
    // being set at the end, with no power call made, shows that the failure cut Apply short before
    // that step.
    form->RestartNeeded = true;
    // The wrapper goes in after opening, so the form loads from the working store. "FreeTime" lies
    // in the middle of the write order, right after "FreeValue1" and before "FreeCPU", which
    // leaves something to check on both sides.
    FailingRegistry failing(*machine.machine().registry, "FreeTime");
    machine.machine().registry = &failing;

    widget<QPushButton>(*form, "Button2")->click();

    EXPECT_EQ(machine.dialogs.errors(), std::vector<std::string>{"Failed to set data for 'FreeTime'"});
    EXPECT_EQ(integer("Target Fre RAM"), 20) << "written before the failure";
    EXPECT_EQ(floating("FreeValue1"), 2.0);
    EXPECT_FALSE(exists("FreeTime"));
    EXPECT_FALSE(exists("FreeCPU")) << "nothing after it";
    EXPECT_FALSE(exists("Update"));
    EXPECT_TRUE(form->Button2->Enabled()) << "the user can try again";
    EXPECT_TRUE(form->RestartNeeded);
    EXPECT_TRUE(power.calls.empty());
    // The wrapper is a local declared after the form, so it is destroyed first. Without this line
    // the machine would hold a dangling pointer while the form and the fixture are torn down.
    machine.machine().registry = failing.inner();
}

// A window that could not load its settings shows zeros or a mix; saving them would overwrite the user's
// settings, so Apply stays disabled, whatever the user changes, and the box says so.
TEST_F(ManagerTest, AWindowWhoseLoadFailedNeverSaves)
{
    const struct {
        const char* failingValue;
        bool storeEmpty; // the install folder must be recorded first
    } cases[] = {
        {"CurrentDir", true}, // fails before anything is loaded
        {"Pelmora", false},   // the autostart entry, after the settings were read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingValue);
        // The first case leaves "CurrentDir" missing, so opening has to write it and is refused
        // there.
        if (!c.storeEmpty)
            putString("CurrentDir", "C:\\Pelmora");
        putInteger("Target Fre RAM", 11);
        // The wrapper compares value names and ignores the key, so "Pelmora" refuses the autostart
        // entry although that lives under the Run key of another hive.
        FailingRegistry failing(*machine.machine().registry, c.failingValue);
        machine.machine().registry = &failing;
        auto form = open();
        // The working store is back before anything is tried on the form. If nothing is saved
        // below, it is because the window refuses, not because the store does.
        machine.machine().registry = failing.inner();

        const std::vector<std::string> errors = machine.dialogs.errors();
        // An assertion that stops the test, because the next lines index the first error.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(std::string("Failed to set data for '") + c.failingValue + "'", 0), 0u);
        EXPECT_NE(errors[0].find("Apply stays disabled"), std::string::npos);
        EXPECT_FALSE(form->Button2->Enabled());
        EXPECT_TRUE(form->Timer1->Enabled());

        form->RxSlider1->SetValue(3);
        // Toggling makes this a real change whatever state the interrupted load left the box in.
        form->CheckBox3->SetChecked(!form->CheckBox3->Checked());
        EXPECT_FALSE(form->Button2->Enabled()) << "a change does not enable it";
        // Calling the handler directly gets past the disabled button, so this checks that the
        // handler itself refuses to save.
        form->Button2Click(form->Button2);
        EXPECT_EQ(integer("Target Fre RAM"), 11) << "nothing saved";
        EXPECT_FALSE(exists("Update"));
        // Dialogs and store outlive the round, so both are emptied: the next case again expects
        // exactly one error and its own starting values.
        machine.dialogs.shown.clear();
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Pelmora");
    }
}

TEST_F(ManagerTest, CancelWritesNothingAndClosesTheWindow)
{
    auto form = open();
    // The form has to be shown first; otherwise it would be invisible from the start and the check
    // after Cancel would prove nothing.
    form->Show();
    form->RxSlider1->SetValue(30);
    form->CheckBox3->SetChecked(true);
    form->CheckBox2->SetChecked(false);
    // Confirms that there are unsaved changes for Cancel to drop.
    ASSERT_TRUE(form->Button2->Enabled());

    widget<QPushButton>(*form, "Button3")->click();

    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(exists("Target Fre RAM"));
    EXPECT_FALSE(exists("RAMIcon"));
    EXPECT_FALSE(exists("Update"));
    EXPECT_EQ(runEntry(), form->InstallDir + "\\Pelmora.exe") << "unchecking autostart alone changes nothing";
    EXPECT_TRUE(machine.dialogs.shown.empty());
}

TEST_F(ManagerTest, TheRestartQuestionComesOnlyAfterAChangeThatNeedsIt)
{
    struct Case {
        bool restartNeeded;
        std::optional<platform::DialogButton> answer;
        bool asked;
        bool rebooted;
    };
    const Case cases[] = {
        {false, std::nullopt, false, false},
        {true, platform::DialogButton::No, true, false},
        {true, platform::DialogButton::Yes, true, true},
    };
    for (const Case& c : cases) {
        // The fakes belong to the fixture and keep their records between rounds, so they are
        // cleared to count this round's dialogs and calls alone.
        power.calls.clear();
        machine.dialogs.shown.clear();
        auto form = open();
        // A changed box is what enables Apply. Each round ends by applying the box unchecked, so
        // ticking it is a change again for the next form.
        form->CheckBox5->SetChecked(true);
        // The flag is set directly, which tests the question apart from the settings that would
        // raise it.
        form->RestartNeeded = c.restartNeeded;
        if (c.answer)
            machine.dialogs.setNextAnswer(*c.answer);

        widget<QPushButton>(*form, "Button2")->click();

        EXPECT_EQ(integer("Update"), 1);
        ASSERT_EQ(machine.dialogs.shown.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(machine.dialogs.shown[0].kind, "confirm");
            EXPECT_EQ(machine.dialogs.shown[0].message, "Do you want to restart your computer now?");
            // Return answers No: it must never restart the machine by a stray key.
            EXPECT_EQ(machine.dialogs.shown[0].defaultButton, platform::DialogButton::No);
        }
        // Other recorded power calls are passed over; a restart counts only as an ExitWindows call
        // whose flags are exactly EWX_REBOOT.
        bool rebooted = false;
        for (const auto& call : power.calls)
            if (call.call == testing_machine::FakePower::Call::ExitWindows && call.flags == EWX_REBOOT)
                rebooted = true;
        EXPECT_EQ(rebooted, c.rebooted);
        EXPECT_FALSE(form->RestartNeeded) << "cleared whatever the answer";

        // A later Apply for a change that needs no restart asks nothing.
        machine.dialogs.shown.clear();
        form->CheckBox5->SetChecked(false);
        widget<QPushButton>(*form, "Button2")->click();
        EXPECT_TRUE(machine.dialogs.shown.empty());
    }
}

TEST_F(ManagerTest, TheAboutPageHidesTheDescriptionBox)
{
    auto form = open();
    auto* tabs = widget<QTabWidget>(*form, "PageControl1");
    auto* box = widget(*form, "GroupBox5");
    // Both lines are filled before the page changes, so an empty caption afterwards shows that the
    // change cleared it.
    const auto pick = [&](int index) {
        form->Label8->SetCaption("line one");
        form->Label9->SetCaption("line two");
        tabs->setCurrentIndex(index); // as the user's click on the tab does
    };
    pick(6);
    // isHidden() tells whether the box itself was hidden. The form is not shown in this test, so
    // isVisible() would be false for the box on any page.
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(form->Label8->Caption(), "");
    EXPECT_EQ(form->Label9->Caption(), "");
    pick(5);
    EXPECT_FALSE(box->isHidden()) << "the sponsor's page shows it";
    EXPECT_EQ(form->Label8->Caption(), "");
    pick(0);
    EXPECT_FALSE(box->isHidden());

    form->Label8->SetCaption("kept");
    // The current page is 0 here, so this is a real move to the About page; the caption surviving
    // it shows that the page-change handler did not run.
    form->PageControl1->SetActivePageIndex(6); // the program's choice is not the user's change
    EXPECT_EQ(form->Label8->Caption(), "kept");
}

TEST_F(ManagerTest, AlwaysOnTopTakesEffectOnApply)
{
    // Stored before opening, so the window takes its style from the saved value during
    // construction, without an Apply.
    putInteger("Always on Top", 1);
    auto form = open();
    EXPECT_TRUE(form->CheckBox7->Checked());
    EXPECT_EQ(form->FormStyle(), vcl::fsStayOnTop);

    form->CheckBox7->SetChecked(false);
    EXPECT_EQ(form->FormStyle(), vcl::fsStayOnTop) << "ticking alone changes nothing";
    // Unticking the box has enabled Apply, and this click both stores the 0 and switches the style
    // of the open window.
    form->Button2->Click();
    EXPECT_EQ(form->FormStyle(), vcl::fsNormal);
    EXPECT_EQ(integer("Always on Top"), 0);
}

} // namespace
