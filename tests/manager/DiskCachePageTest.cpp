// The "Disk Cache" page on real SYSTEM.INI contents: how stored sizes load (rounded, clamped, kept),
// which profile they show, profile choices, "Automatic", and what Apply writes or removes.
#include "SystemPages.h"

#include "win32/Power.h"

#include <QPushButton>

#include <fstream>

using namespace manager_test;

namespace {

// The tests here put raw text into SYSTEM.INI with store(), open the form so that it loads that
// text, and compare a shown() snapshot or single controls with the expected state. Memory and
// stored keys have to be set before open(), because the load reads both and fixes the positions,
// texts and profile from them.
class DiskCachePageTest : public SystemPagesTest {
  protected:
    // Positions and texts are held separately because they can disagree after a load: a stored
    // "512" leaves the slider at 0 while the text stays "512".
    struct Shown {
        int minimum, maximum, chunk;
        std::string minText, maxText, chunkText;
        int profile;
    };
    // The result is a copy, so it does not follow changes made to the form afterwards. Profile 0
    // is the list's "User Defined" entry.
    static Shown shown(TForm1& form)
    {
        return {form.RxSlider3->Value(), form.RxSlider4->Value(), form.RxSlider5->Value(),    form.MinCacheText,
                form.MaxCacheText,       form.ChunkSizeText,      form.ComboBox1->ItemIndex()};
    }
    // A nullptr leaves the key as it is and does not remove it, so a test that goes through
    // several cases on one SYSTEM.INI must delete old keys itself. Storing "0" is not the same as
    // storing nothing, though both load as "0".
    static void store(const char* minimum, const char* maximum, const char* chunk)
    {
        const std::pair<const char*, const char*> keys[] = {
            {"MinFileCache", minimum}, {"MaxFileCache", maximum}, {"CHUNKSIZE", chunk}};
        for (auto [key, value] : keys)
            if (value)
                putIni("vcache", key, value);
    }
};

TEST_F(DiskCachePageTest, StoredSizesLoadRoundedClampedOrKeptAsRead)
{
    // One position of the minimum and maximum sliders is 1024 KB and one of the chunk slider is 32
    // KB. A stored 3000 therefore gives position 2 and "2048", and a chunk of 600 gives position
    // 18 and "576".
    struct Case {
        WORD ramMb;
        const char *minimum, *maximum, *chunk; // nullptr: no such key
        int minPos, maxPos, chunkPos;
        const char *minText, *maxText, *chunkText;
        int profile;
    };
    // The hexadecimal forms are worked out the same way: $3000 is 12288, which is 12 units of
    // 1024, and 0x200 is 512, which is 16 chunks of 32. Profile 4 also depends on the memory: it
    // is recognised with a chunk of 2048 at 128 MB but of 1024 at 127 MB, so the same sizes count
    // as "User Defined" on the other machine.
    const Case cases[] = {
        // Nothing stored: every key reads "0".
        {64, nullptr, nullptr, nullptr, 0, 0, 0, "0", "0", "0", 0},
        // Rounded down to a whole unit, the text following the slider.
        {64, "3000", "9000", "600", 2, 8, 18, "2048", "8192", "576", 0},
        // Below one unit, or no number: the slider stays at 0 and the text as read.
        {64, "512", "junk", "31", 0, 0, 0, "512", "junk", "31", 0},
        // Clamped into the ranges: the machine's 32 MB, and 128 chunks.
        {32, "1024", "65536", "8192", 1, 32, 128, "1024", "32768", "4096", 0},
        // The number's forms: sign, "$" and "0x"; a negative size, one beyond 32 bits and one with
        // letters after its digits stay as read.
        {64, "+2048", "$3000", "0x200", 2, 12, 16, "2048", "12288", "512", 0},
        {64, "-2048", "2147483648", "12ab", 0, 0, 0, "-2048", "2147483648", "12ab", 0},
        // A minimum above the maximum is shown as it is.
        {64, "8192", "2048", "0", 8, 2, 0, "8192", "2048", "0", 0},
        // The profiles.
        {64, "2048", "8192", "512", 2, 8, 16, "2048", "8192", "512", 1},
        {64, "4096", "12288", "1024", 4, 12, 32, "4096", "12288", "1024", 2},
        {64, "2048", "6144", "4096", 2, 6, 128, "2048", "6144", "4096", 3},
        {128, "0", "6144", "2048", 0, 6, 64, "0", "6144", "2048", 4},
        {128, nullptr, "6144", "1024", 0, 6, 32, "0", "6144", "1024", 0},
        {127, nullptr, "6144", "1024", 0, 6, 32, "0", "6144", "1024", 4},
        {127, nullptr, "6144", "2048", 0, 6, 64, "0", "6144", "2048", 0},
        {64, "5120", "5120", "256", 5, 5, 8, "5120", "5120", "256", 5},
        {64, nullptr, "4096", "256", 0, 4, 8, "0", "4096", "256", 6},
        // Recognised by positions: a text below one unit still counts as position 0.
        {64, "512", "4096", "256", 0, 4, 8, "512", "4096", "256", 6},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message. The "-" tells a key that was not stored from one
        // stored as "0".
        SCOPED_TRACE(testing::Message() << c.ramMb << " MB: " << (c.minimum ? c.minimum : "-") << ", "
                                        << (c.maximum ? c.maximum : "-") << ", " << (c.chunk ? c.chunk : "-"));
        // The rows share one SYSTEM.INI and store() skips null entries. Without these deletions
        // the row with no minimum that expects profile 6 would still find the "5120" of the row
        // before it and load position 5.
        vcl::TIniFile("SYSTEM.INI").DeleteKey("vcache", "MinFileCache");
        vcl::TIniFile("SYSTEM.INI").DeleteKey("vcache", "MaxFileCache");
        vcl::TIniFile("SYSTEM.INI").DeleteKey("vcache", "CHUNKSIZE");
        store(c.minimum, c.maximum, c.chunk);
        // Must come before open(): the maximum slider's range is the machine's memory, so with 32
        // MB a stored 65536 stops at position 32 and becomes "32768".
        setMemory(c.ramMb, c.ramMb / 2);
        auto form = open();
        const Shown s = shown(*form);
        EXPECT_EQ(s.minimum, c.minPos);
        EXPECT_EQ(s.maximum, c.maxPos);
        EXPECT_EQ(s.chunk, c.chunkPos);
        EXPECT_EQ(s.minText, c.minText);
        EXPECT_EQ(s.maxText, c.maxText);
        EXPECT_EQ(s.chunkText, c.chunkText);
        // The captions are compared with the expected text and not with the form's own fields, so
        // a label that failed to follow its text would show up. Text that is no number appears
        // too, as "junk kb".
        EXPECT_EQ(form->Label16->Caption(), std::string(c.minText) + " kb");
        EXPECT_EQ(form->Label17->Caption(), std::string(c.maxText) + " kb");
        EXPECT_EQ(form->Label30->Caption(), std::string(c.chunkText) + " kb");
        EXPECT_EQ(s.profile, c.profile);
        EXPECT_FALSE(form->Button2->Enabled()) << "the load is not the user's change";
        EXPECT_FALSE(form->RestartNeeded);
    }
}

TEST_F(DiskCachePageTest, ApplyWritesTheTextsAndRemovesTheKeysThatAreZero)
{
    // One key for each way a value can go through load and save: 3000 is rounded to a unit, 512 is
    // too small to move the slider, and 0 counts as nothing to store.
    store("3000", "512", "0");
    auto form = open();
    form->CheckBox5->SetChecked(true); // a change elsewhere: the page's texts are saved all the same
    form->Button2->Click();
    EXPECT_EQ(ini("vcache", "MinFileCache"), "2048") << "rounded down by the load";
    EXPECT_EQ(ini("vcache", "MaxFileCache"), "512") << "below one unit: written back as read";
    EXPECT_EQ(ini("vcache", "CHUNKSIZE"), std::nullopt) << "a stored 0 is removed";

    // Away and back to 0: the text becomes "0" and the key goes.
    form->RxSlider4->SetValue(3);
    EXPECT_EQ(form->Label17->Caption(), "3072 kb");
    // The detour over 3 is needed. The slider was already at 0 with the text "512", and only a
    // real move replaces the text; setting 0 straight away would have left "512" to be saved
    // again.
    form->RxSlider4->SetValue(0);
    EXPECT_EQ(form->Label17->Caption(), "0 kb");
    form->Button2->Click();
    EXPECT_EQ(ini("vcache", "MaxFileCache"), std::nullopt);
    EXPECT_EQ(ini("vcache", "MinFileCache"), "2048");
}

// A SYSTEM.INI without [vcache] (as many machines have: the section is optional), with nothing to
// store: Apply leaves every byte of the file as it was. The swap-file policy the tweaks write is
// there already with the value Apply writes, so any byte that changes is the disk cache's.
TEST_F(DiskCachePageTest, NoSectionStaysWithoutOneAndEverythingElseInTheFileStays)
{
    // The expected result is this same string, so it holds explicit CRLF line ends and has no
    // [vcache] section.
    const std::string before = "[boot]\r\n"
                               "shell=Explorer.exe\r\n"
                               "\r\n"
                               "[386Enh]\r\n"
                               "MinSPs=16\r\n"
                               "ConservativeSwapfileUsage=0\r\n"
                               "\r\n"
                               "[keyboard]\r\n"
                               "type=4\r\n";
    {
        // Binary mode keeps the stream from translating line ends, so the file holds exactly these
        // bytes. The enclosing block closes the stream, and so flushes it, before the form reads
        // the file.
        std::ofstream out(systemIni(), std::ios::binary | std::ios::trunc);
        out << before;
    }
    auto form = open();
    form->Button2->Click();
    // Checked along with the text, because a save that stopped at an error could also leave the
    // file unchanged and would then pass the comparison below.
    EXPECT_TRUE(machine.dialogs.errors().empty());
    EXPECT_EQ(systemIniText(), before);
}

TEST_F(DiskCachePageTest, AMovedSliderShowsItsSizeAndMarksAChangeThatNeedsARestart)
{
    // These sizes are positions 2, 8 and 16, which the load recognises as profile 1. The test
    // needs a selected profile to see it give way to "User Defined".
    store("2048", "8192", "512");
    auto form = open();
    ASSERT_EQ(form->ComboBox1->ItemIndex(), 1);
    // Each position differs from the loaded one, so each SetValue is a real move. The captions are
    // position times unit: 10 x 1024 = 10240 and 17 x 32 = 544.
    const struct {
        vcl::TRxSlider* slider;
        int position;
        vcl::TLabel* label;
        const char* shows;
    } moves[] = {
        {form->RxSlider3, 3, form->Label16, "3072 kb"},
        {form->RxSlider4, 10, form->Label17, "10240 kb"},
        {form->RxSlider5, 17, form->Label30, "544 kb"},
    };
    for (const auto& m : moves) {
        // All three marks are reset before each move. The first move sets them, and without the
        // reset the other two sliders would pass without doing anything.
        form->Button2->SetEnabled(false);
        form->RestartNeeded = false;
        form->ComboBox1->SetItemIndex(1);
        m.slider->SetValue(m.position);
        EXPECT_EQ(m.label->Caption(), m.shows);
        EXPECT_EQ(form->ComboBox1->ItemIndex(), 0) << "User Defined";
        EXPECT_TRUE(form->Button2->Enabled());
        EXPECT_TRUE(form->RestartNeeded);
    }
    // Back to the profile's positions: still "User Defined" until the next load.
    form->RxSlider3->SetValue(2);
    form->RxSlider4->SetValue(8);
    form->RxSlider5->SetValue(16);
    // Moving a slider only ever drops the profile; the positions are compared with the profiles by
    // the load. The Apply below saves 2048, 8192 and 512 and loads them again, and that brings
    // profile 1 back.
    EXPECT_EQ(form->ComboBox1->ItemIndex(), 0);
    form->Button2->Click();
    EXPECT_EQ(form->ComboBox1->ItemIndex(), 1);
}

TEST_F(DiskCachePageTest, EveryProfileIsAppliedAndRecognisedAgain)
{
    struct Case {
        WORD ramMb;
        int profile;
        // An empty optional means the key must be absent after Apply. It stands where the
        // profile's position is 0, since a text of "0" removes the key.
        std::optional<std::string> minimum, maximum, chunk;
    };
    const Case cases[] = {
        {64, 1, "2048", "8192", "512"},         {64, 2, "4096", "12288", "1024"},
        {64, 3, "2048", "6144", "4096"},        {64, 4, std::nullopt, "6144", "1024"},
        {128, 4, std::nullopt, "6144", "2048"}, {64, 5, "5120", "5120", "256"},
        {64, 6, std::nullopt, "4096", "256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ramMb << " MB, profile " << c.profile);
        // No profile uses position 1 on any slider, so every choice below moves all three. Storing
        // all three keys also replaces whatever the previous round wrote or removed.
        store("1024", "1024", "32"); // positions 1, 1, 1: no profile's
        setMemory(c.ramMb, 16);
        auto form = open();
        // Each slider this moves would by itself switch the list to "User Defined", so the chosen
        // profile has to be selected again once the sliders are in place.
        choose(*form, "ComboBox1", c.profile);
        EXPECT_EQ(form->ComboBox1->ItemIndex(), c.profile) << "selected again after the sliders moved";
        EXPECT_TRUE(form->Button2->Enabled());
        EXPECT_TRUE(form->RestartNeeded);
        EXPECT_EQ(form->Label16->Caption(), form->MinCacheText + " kb");
        EXPECT_EQ(form->Label17->Caption(), form->MaxCacheText + " kb");
        EXPECT_EQ(form->Label30->Caption(), form->ChunkSizeText + " kb");
        form->Button2->Click();
        EXPECT_EQ(ini("vcache", "MinFileCache"), c.minimum);
        EXPECT_EQ(ini("vcache", "MaxFileCache"), c.maximum);
        EXPECT_EQ(ini("vcache", "CHUNKSIZE"), c.chunk);
        EXPECT_EQ(form->ComboBox1->ItemIndex(), c.profile) << "recognised by the reload";
    }
}

TEST_F(DiskCachePageTest, ChoosingUserDefinedChangesNoSizeButMarksAChange)
{
    store("3000", "512", "600");
    auto form = open();
    // The list is already at 0, because positions 2, 0 and 18 match no profile. The choice still
    // counts as a change, although no size differs.
    choose(*form, "ComboBox1", 0);
    EXPECT_EQ(shown(*form).minText, "2048");
    EXPECT_EQ(form->MaxCacheText, "512");
    EXPECT_EQ(form->ChunkSizeText, "576");
    EXPECT_EQ(form->Label17->Caption(), "512 kb");
    EXPECT_TRUE(form->Button2->Enabled());
    EXPECT_TRUE(form->RestartNeeded);
    form->Button2->Click();
    EXPECT_EQ(ini("vcache", "MinFileCache"), "2048");
    EXPECT_EQ(ini("vcache", "MaxFileCache"), "512");
    EXPECT_EQ(ini("vcache", "CHUNKSIZE"), "576");
}

TEST_F(DiskCachePageTest, AProfileKeepsATextBelowOneUnitWhereItsPositionIsZero)
{
    // The minimum loads at position 0 with the text "512". The profile also wants 0 there, so that
    // slider does not move and its text survives, while the other two move to 4 and 8 and get new
    // texts.
    store("512", nullptr, nullptr);
    auto form = open();
    choose(*form, "ComboBox1", 6); // Low Memory System: 0, 4, 8
    EXPECT_EQ(form->Label16->Caption(), "512 kb");
    form->Button2->Click();
    // The key is neither removed nor set to the profile's size: saving goes by the text, and "512"
    // is not "0".
    EXPECT_EQ(ini("vcache", "MinFileCache"), "512");
    EXPECT_EQ(ini("vcache", "MaxFileCache"), "4096");
    EXPECT_EQ(ini("vcache", "CHUNKSIZE"), "256");
}

TEST_F(DiskCachePageTest, AProfileOnASmallMachineIsClampedAndNotRecognisedAgain)
{
    // With 8 MB the maximum slider ends at 8, so the profile's 12 is cut to 8 and its text becomes
    // "8192".
    setMemory(8, 4);
    auto form = open();
    choose(*form, "ComboBox1", 2); // Power User: 4, 12, 32
    EXPECT_EQ(form->RxSlider4->Value(), 8);
    EXPECT_EQ(form->MaxCacheText, "8192");
    form->Button2->Click();
    EXPECT_EQ(ini("vcache", "MaxFileCache"), "8192");
    // The reload finds positions 4, 8 and 32. No profile has that combination, so the list falls
    // back to "User Defined".
    EXPECT_EQ(form->ComboBox1->ItemIndex(), 0);
}

TEST_F(DiskCachePageTest, AutomaticChoosesByTheMachinesMemory)
{
    struct Case {
        WORD ramMb;
        int minPos, maxPos, chunkPos;
        const char *minText, *maxText, *chunkText;
        int profile;
    };
    // The rows sit on both sides of each limit: 31 MB gets profile 6, 32 to 63 MB profile 1, and
    // 64 MB profile 2.
    const Case cases[] = {
        {31, 0, 4, 8, "0", "4096", "256", 6},        {32, 2, 8, 16, "2048", "8192", "512", 1},
        {48, 2, 8, 16, "2048", "8192", "512", 1},    {63, 2, 8, 16, "2048", "8192", "512", 1},
        {64, 4, 12, 32, "4096", "12288", "1024", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ramMb << " MB");
        // Starts from positions 1, 1 and 1, so the button has to move every slider, and those
        // moves are what mark the change.
        store("1024", "1024", "32");
        setMemory(c.ramMb, 16);
        auto form = open();
        widget<QPushButton>(*form, "Button4")->click();
        const Shown s = shown(*form);
        EXPECT_EQ(s.minimum, c.minPos);
        EXPECT_EQ(s.maximum, c.maxPos);
        EXPECT_EQ(s.chunk, c.chunkPos);
        EXPECT_EQ(s.minText, c.minText);
        EXPECT_EQ(s.maxText, c.maxText);
        EXPECT_EQ(s.chunkText, c.chunkText);
        EXPECT_EQ(form->Label17->Caption(), std::string(c.maxText) + " kb");
        EXPECT_EQ(s.profile, c.profile);
        EXPECT_TRUE(form->Button2->Enabled());
        EXPECT_TRUE(form->RestartNeeded);
    }

    // When no slider moves, nothing is marked; the list still shows the profile.
    store("4096", "12288", "1024");
    setMemory(64, 16);
    auto form = open();
    // Setting the index directly does not mark a change the way choose() does, so Button2 stays
    // disabled and the checks below see only what Button4 does.
    form->ComboBox1->SetItemIndex(0);
    widget<QPushButton>(*form, "Button4")->click();
    EXPECT_EQ(form->ComboBox1->ItemIndex(), 2);
    EXPECT_FALSE(form->Button2->Enabled());
    EXPECT_FALSE(form->RestartNeeded);
}

TEST_F(DiskCachePageTest, AFailedWriteStopsTheSaveBeforeTheProgramsOwnSettings)
{
    store("1024", "1024", "32");
    auto form = open();
    choose(*form, "ComboBox1", 1);
    // Put in place only after the load and the profile choice, so the failure hits the save alone.
    // The machine keeps a plain pointer to this local object.
    FailingProfiles failing(*machine.machine().profiles, "MaxFileCache");
    machine.machine().profiles = &failing;

    widget<QPushButton>(*form, "Button2")->click();
    // The real store has to be back before ini() reads the results, and before failing goes out of
    // scope and leaves the pointer dangling.
    machine.machine().profiles = failing.inner();

    EXPECT_EQ(machine.dialogs.errors(), std::vector<std::string>{"Unable to write to SYSTEM.INI"});
    EXPECT_EQ(ini("vcache", "MinFileCache"), "2048") << "written before the failure";
    // The keys are saved in the order minimum, maximum, chunk, so the failing one keeps its old
    // value and the one behind it is not reached.
    EXPECT_EQ(ini("vcache", "MaxFileCache"), "1024");
    EXPECT_EQ(ini("vcache", "CHUNKSIZE"), "32") << "nothing after it";
    EXPECT_FALSE(exists("Disable_CPU_Detect")) << "nor the program's own settings";
    EXPECT_FALSE(exists("Update"));
    // Both marks survive the failed save, so Apply can be pressed again and the need for a restart
    // is not forgotten.
    EXPECT_TRUE(form->Button2->Enabled());
    EXPECT_TRUE(form->RestartNeeded);
    EXPECT_TRUE(machine.dialogs.shown.size() == 1u) << "no restart question";
}

TEST_F(DiskCachePageTest, ApplyAfterAChangeHereOffersTheRestart)
{
    auto form = open();
    form->RxSlider5->SetValue(16);
    // The answer has to be set beforehand, because the question is asked and answered inside the
    // click below.
    machine.dialogs.setNextAnswer(platform::DialogButton::Yes);
    widget<QPushButton>(*form, "Button2")->click();
    ASSERT_EQ(machine.dialogs.shown.size(), 1u);
    EXPECT_EQ(machine.dialogs.shown[0].message, "Do you want to restart your computer now?");
    // Looks through all recorded calls, so the test does not depend on how many there are or where
    // the reboot stands among them.
    bool rebooted = false;
    for (const auto& call : power.calls)
        rebooted |= call.call == testing_machine::FakePower::Call::ExitWindows && call.flags == EWX_REBOOT;
    EXPECT_TRUE(rebooted);
    EXPECT_FALSE(form->RestartNeeded);
    EXPECT_EQ(ini("vcache", "CHUNKSIZE"), "512");
}

} // namespace
