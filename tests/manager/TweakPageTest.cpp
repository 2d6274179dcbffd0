// The "Tweak" page on the real registry and SYSTEM.INI: each box ticked only by its exact value, and
// what Apply writes, deletes or removes for each state.
#include "SystemPages.h"

#include "win32/Registry.h"

#include <QCheckBox>
#include <QPushButton>

#include <functional>

using namespace manager_test;

namespace {

class TweakPageTest : public SystemPagesTest {
  protected:
    // Keeps three outcomes apart: nothing when the value is absent, -1 when it exists but is not
    // an integer, and otherwise the number. A text "512" thus gives -1 and cannot pass for the
    // number 512.
    static std::optional<int> contiguous()
    {
        MachineKey k(kFileSystem);
        if (!k.reg.ValueExists("ContigFileAllocSize"))
            return std::nullopt;
        if (k.reg.GetDataType("ContigFileAllocSize") != vcl::TRegDataType::rdInteger)
            return -1;
        return k.reg.ReadInteger("ContigFileAllocSize");
    }
};

// Runs each case through a load and a save: the stored values decide the ticks, then one Apply
// must store what those ticks stand for, whatever was there before.
TEST_F(TweakPageTest, EachBoxIsTickedOnlyByItsExactValue)
{
    // setUp fills the registry and SYSTEM.INI before the window opens. The three flags serve
    // twice, as the ticks expected after loading and as the choice between the stored forms
    // expected after Apply.
    struct Case {
        const char* what;
        std::function<void()> setUp;
        bool box8, box9, box10;
    };
    const Case cases[] = {
        {"a fresh machine", [] {}, false, false, false},
        {"the values that tick",
         [] {
             MachineKey(kFileSystem).reg.WriteInteger("ContigFileAllocSize", 512);
             putIni("386Enh", "PageBuffers", "32");
             putIni("386Enh", "ConservativeSwapfileUsage", "1");
         },
         true, true, true},
        {"other values",
         [] {
             MachineKey(kFileSystem).reg.WriteInteger("ContigFileAllocSize", 1024);
             putIni("386Enh", "PageBuffers", "16");
             // As a number "01" would equal 1, so a clear box here shows that the text itself is
             // compared.
             putIni("386Enh", "ConservativeSwapfileUsage", "01");
         },
         false, false, false},
        {"512 as text, and texts that only look alike",
         [] {
             MachineKey(kFileSystem).reg.WriteString("ContigFileAllocSize", "512");
             // 0x20 is 32 in hexadecimal, so a reader that accepted that notation would wrongly
             // tick CheckBox9.
             putIni("386Enh", "PageBuffers", "0x20");
             putIni("386Enh", "ConservativeSwapfileUsage", "yes");
         },
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one machine, and the Apply of the case before has left values behind.
        // Removing all three lets each case start with nothing but its own setUp.
        MachineKey(kFileSystem).reg.DeleteValue("ContigFileAllocSize");
        vcl::TIniFile("SYSTEM.INI").DeleteKey("386Enh", "PageBuffers");
        vcl::TIniFile("SYSTEM.INI").DeleteKey("386Enh", "ConservativeSwapfileUsage");
        c.setUp();
        auto form = open();
        EXPECT_EQ(form->CheckBox8->Checked(), c.box8);
        EXPECT_EQ(form->CheckBox9->Checked(), c.box9);
        EXPECT_EQ(form->CheckBox10->Checked(), c.box10);
        // Ticks set by loading must not count as the user's changes, or the window would open with
        // Apply enabled and a restart pending.
        EXPECT_FALSE(form->Button2->Enabled());
        EXPECT_FALSE(form->RestartNeeded);

        // Any Apply brings the values in line with the boxes.
        form->CheckBox5->SetChecked(!form->CheckBox5->Checked());
        form->Button2->Click();
        // A cleared box deletes the value whatever its type: the 1024 of the third case goes, and
        // so does the text of the fourth, which would show here as -1.
        EXPECT_EQ(contiguous(), c.box8 ? std::optional<int>(512) : std::nullopt);
        EXPECT_EQ(ini("386Enh", "PageBuffers"), c.box9 ? std::optional<std::string>("32") : std::nullopt);
        // Unlike the other two, this key is written in both states, so "01" and "yes" both end as
        // "0" and the key is never removed.
        EXPECT_EQ(ini("386Enh", "ConservativeSwapfileUsage"), c.box10 ? "1" : "0");
    }
}

TEST_F(TweakPageTest, TickingAndClearingWriteEachValueInItsForm)
{
    auto form = open();
    for (const char* name : {"CheckBox8", "CheckBox9", "CheckBox10"}) {
        SCOPED_TRACE(name);
        // Reset before each click, so that every box has to enable Apply and ask for the restart
        // by itself; otherwise the first box's click would satisfy the checks for the next two.
        form->Button2->SetEnabled(false);
        form->RestartNeeded = false;
        widget<QCheckBox>(*form, name)->click();
        EXPECT_TRUE(form->Button2->Enabled());
        EXPECT_TRUE(form->RestartNeeded);
    }
    form->Button2->Click();
    EXPECT_EQ(contiguous(), 512);
    // Four bytes is the size of a DWORD, so the number was not stored as text.
    EXPECT_EQ(MachineKey(kFileSystem).reg.GetDataSize("ContigFileAllocSize"), 4);
    EXPECT_EQ(ini("386Enh", "PageBuffers"), "32");
    EXPECT_EQ(ini("386Enh", "ConservativeSwapfileUsage"), "1");
    EXPECT_TRUE(form->CheckBox8->Checked()) << "the reload finds them";

    for (vcl::TCheckBox* box : {form->CheckBox8, form->CheckBox9, form->CheckBox10})
        box->SetChecked(false);
    form->Button2->Click();
    EXPECT_EQ(contiguous(), std::nullopt);
    EXPECT_EQ(ini("386Enh", "PageBuffers"), std::nullopt);
    EXPECT_EQ(ini("386Enh", "ConservativeSwapfileUsage"), "0");
}

// The restart follows from a box having changed, not from a difference between the loaded and the
// final state: CheckBox9 ends as it began and the question still comes.
TEST_F(TweakPageTest, ABoxTickedAndClearedAgainStillOffersTheRestart)
{
    auto form = open();
    form->CheckBox9->SetChecked(true);
    form->CheckBox9->SetChecked(false);
    form->Button2->Click();
    // Has to stop the test on failure, since the next line reads the first dialog.
    ASSERT_EQ(machine.dialogs.shown.size(), 1u);
    EXPECT_EQ(machine.dialogs.shown[0].message, "Do you want to restart your computer now?");
}

TEST_F(TweakPageTest, AMissingFileSystemKeyLoadsClearedAndIsCreatedEmpty)
{
    {
        MachineKey parent("SYSTEM\\CurrentControlSet\\Control");
        ASSERT_EQ(RegDeleteKeyA(parent.reg.CurrentKey(), "FileSystem"), ERROR_SUCCESS);
    }
    auto form = open();
    EXPECT_FALSE(form->CheckBox8->Checked());
    EXPECT_FALSE(keyExists(kFileSystem)) << "loading creates nothing";
    // Nothing was changed in the window, yet saving the cleared CheckBox8 still leaves the key in
    // place, with no value in it.
    form->Button2->Click();
    ASSERT_TRUE(keyExists(kFileSystem));
    MachineKey k(kFileSystem);
    char name[64];
    DWORD length = sizeof name;
    // Index 0 is the first value of the key, so ERROR_NO_MORE_ITEMS at once means that there is
    // none at all.
    EXPECT_EQ(RegEnumValueA(k.reg.CurrentKey(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS)
        << "no value in it";
}

// Makes the first and then the second write fail. Each time the error is shown, what was written
// before it stays, and what comes after it is not reached.
TEST_F(TweakPageTest, AFailedWriteStopsTheSaveThere)
{
    auto form = open();
    form->CheckBox8->SetChecked(true);
    form->CheckBox9->SetChecked(true);
    // Another role chosen on the File Cache page, saved after the tweaks: a save that went on past the
    // failure would change the selection.
    choose(*form, "ComboBox2", 3);
    {
        // The wrapper lives only in this block, so the inner registry is put back before it ends;
        // the machine would otherwise keep a pointer to a dead object.
        FailingRegistry failing(*machine.machine().registry, "ContigFileAllocSize");
        machine.machine().registry = &failing;
        widget<QPushButton>(*form, "Button2")->click();
        machine.machine().registry = failing.inner();
    }
    EXPECT_EQ(machine.dialogs.errors(), std::vector<std::string>{"Failed to set data for 'ContigFileAllocSize'"});
    EXPECT_EQ(ini("386Enh", "PageBuffers"), std::nullopt) << "nothing after it";
    EXPECT_EQ(machineText(kTemplates, ""), "Desktop");

    // Drops the first failure's dialog, so that the list below holds the second one alone.
    machine.dialogs.shown.clear();
    {
        FailingProfiles failing(*machine.machine().profiles, "PageBuffers");
        machine.machine().profiles = &failing;
        // QPushButton ignores click() while disabled, so the error that follows also shows that
        // the failed save left Apply enabled.
        widget<QPushButton>(*form, "Button2")->click();
        machine.machine().profiles = failing.inner();
    }
    EXPECT_EQ(machine.dialogs.errors(), std::vector<std::string>{"Unable to write to SYSTEM.INI"});
    // The registry works again, so the first tweak is saved and is not rolled back when the next
    // one fails.
    EXPECT_EQ(contiguous(), 512);
    EXPECT_EQ(ini("386Enh", "ConservativeSwapfileUsage"), std::nullopt);
    // A completed Apply writes this value during its reload, so its absence shows that no reload
    // followed the failure.
    EXPECT_FALSE(exists("Update"));
}

} // namespace
