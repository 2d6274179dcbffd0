// The "Options" page: the sound row, the file chooser, the autostart entry kept in line, the flags.
#include "ManagerFixture.h"

#include <QCheckBox>
#include <QToolButton>

using namespace manager_test;

namespace {

TEST_F(ManagerTest, TheSoundRowFollowsItsBoxAndThePathIsAlwaysSaved)
{
    // The settings are stored before open(), because the form takes its boxes and path from them
    // while it loads.
    putInteger("PlaySound", 1);
    putString("Music", "C:\\WINDOWS\\MEDIA\\ding.wav");
    auto form = open();
    EXPECT_TRUE(form->CheckBox1->Checked());
    EXPECT_TRUE(form->Edit1->Enabled());
    EXPECT_TRUE(form->SpeedButton1->Enabled());
    EXPECT_EQ(form->Edit1->Text(), "C:\\WINDOWS\\MEDIA\\ding.wav");

    // The click goes through the Qt widget, as a user's would. The box starts checked, so one
    // click turns the sound off and disables both the path and its browse button.
    widget<QCheckBox>(*form, "CheckBox1")->click();
    EXPECT_FALSE(form->Edit1->Enabled());
    EXPECT_FALSE(form->SpeedButton1->Enabled());
    EXPECT_TRUE(form->Button2->Enabled());

    // The path field is disabled at this point, yet saving still writes its text next to PlaySound
    // = 0.
    form->Button2->Click();
    EXPECT_EQ(integer("PlaySound"), 0);
    EXPECT_EQ(text("Music"), "C:\\WINDOWS\\MEDIA\\ding.wav");
}

TEST_F(ManagerTest, AnEmptyStoredPathStaysEmpty)
{
    putString("Music", "");
    auto form = open();
    EXPECT_EQ(form->Edit1->Text(), "");
    form->Button2->Click();
    EXPECT_EQ(text("Music"), "");
}

TEST_F(ManagerTest, TheFileChooserChangesThePathOnlyWhenAFileIsChosen)
{
    // The sound is switched on so that the browse button is enabled: a disabled Qt button ignores
    // click().
    putInteger("PlaySound", 1);
    auto form = open();
    const std::string before = form->Edit1->Text();
    auto* browse = widget<QToolButton>(*form, "SpeedButton1");
    EXPECT_EQ(browse->focusPolicy(), Qt::StrongFocus) << "Tab reaches it, so a sound is chosen without a mouse";

    browse->click(); // cancelled
    // ASSERT rather than EXPECT, since the next lines index shown[0].
    ASSERT_EQ(machine.dialogs.shown.size(), 1u);
    EXPECT_EQ(machine.dialogs.shown[0].kind, "open");
    EXPECT_EQ(machine.dialogs.shown[0].message, "Microsoft Waveform Audio (*.WAV)|*.wav");
    EXPECT_EQ(form->Edit1->Text(), before);
    EXPECT_FALSE(form->Button2->Enabled());

    // The chooser answers with a host path inside the prefix's drive C. The form has to turn it
    // into the Windows path "C:\ding.wav" before it shows or saves it.
    const auto chosen = machine.prefix().driveC() / "ding.wav";
    machine.dialogs.nextFiles.push_back(chosen.string());
    browse->click();
    EXPECT_EQ(form->Edit1->Text(), "C:\\ding.wav");
    EXPECT_TRUE(form->Button2->Enabled());
    form->Button2->Click();
    EXPECT_EQ(text("Music"), "C:\\ding.wav");

    machine.dialogs.nextFiles.push_back(chosen.string()); // the same file again
    // The path equals the one just saved, and Button2 is still expected to be enabled: choosing a
    // file counts as a change even when the text stays the same.
    browse->click();
    EXPECT_TRUE(form->Button2->Enabled());
}

TEST_F(ManagerTest, TheAutostartEntryIsKeptInLineOnEveryLoadAndSave)
{
    // Stored as text: unreadable, so off, and the entry goes as the window opens.
    putString("AutoStart", "1");
    {
        // The inner block ends the life of this key before the form opens and works on the same
        // entry.
        Key run(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
        run.reg.WriteString("Pelmora", "Z:\\old\\Pelmora.exe");
    }
    auto form = open();
    EXPECT_FALSE(form->CheckBox2->Checked());
    EXPECT_EQ(runEntry(), std::nullopt);

    form->CheckBox2->SetChecked(true);
    form->Button2->Click();
    // The entry is built from InstallDir, so the old path on drive Z does not come back.
    EXPECT_EQ(runEntry(), form->InstallDir + "\\Pelmora.exe");
    EXPECT_EQ(integer("AutoStart"), 1);

    form->CheckBox2->SetChecked(false);
    form->Button2->Click();
    EXPECT_EQ(runEntry(), std::nullopt);
    EXPECT_EQ(integer("AutoStart"), 0);
}

TEST_F(ManagerTest, TheTrayFlagsLoadFromEitherSpellingAndSave)
{
    // This name has a small "c" in "clear", while the save is checked below under
    // "AutoClearClipboard".
    putInteger("AutoclearClipboard", 1);
    putInteger("RAMIcon", 1);
    auto form = open();
    EXPECT_TRUE(form->CheckBox5->Checked());
    EXPECT_TRUE(form->CheckBox3->Checked());

    const std::pair<vcl::TCheckBox*, const char*> boxes[] = {
        {form->CheckBox7, "Always on Top"}, {form->CheckBox3, "RAMIcon"}, {form->CheckBox5, "AutoClearClipboard"}};
    for (auto [box, name] : boxes) {
        // Button2 is disabled before each toggle, so each box has to enable it by itself and not
        // profit from the box before.
        form->Button2->SetEnabled(false);
        box->SetChecked(!box->Checked());
        EXPECT_TRUE(form->Button2->Enabled()) << name;
    }
    // One save writes all three toggled boxes: the two loaded as 1 become 0, and "Always on Top",
    // which was not stored, becomes 1.
    form->Button2->Click();
    EXPECT_EQ(integer("Always on Top"), 1);
    EXPECT_EQ(integer("RAMIcon"), 0);
    EXPECT_EQ(integer("AutoClearClipboard"), 0);
}

} // namespace
