// The "About" page and the sponsor's page: every control where the layout puts it, the live figures of
// each tick with the processor sampler and the system probe succeeding and failing, and the links
// handed to the desktop's opener.
#include "ManagerFixture.h"

#include "FakeDynData.h"
#include "FakeProcessList.h"
#include "FakeProcessStarter.h"
#include "FakeWin16.h"
#include "common/CpuLoadSampler.h"
#include "platform/vcl/WidgetEvents.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>

#include <cstdlib>
#include <fstream>

using namespace manager_test;
using testing_machine::FakeDynData;

namespace {

namespace fs = std::filesystem;

// Fixture for the two pages. SetUp fixes the memory figures, a list of 120 processes and a PATH
// with two openers on it; each test then opens the window and calls Timer1->Tick() itself where it
// needs a refresh, so nothing waits for real time. Without windows98() the machine is of the NT
// family. A test that needs the resource heaps or the processor statistic calls windows98() before
// open().
class AboutPageTest : public ManagerTest {
  protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        machine.machine().processList = &processes;
        machine.machine().processes = &starter;
        processes.makeProcesses(120);
        // 64 MB of memory with 32 free, and a 400 MB page file with 100 free. The captions and
        // shares expected below rest on these figures, for example 32 of 64 as 50 %.
        setMemory(64, 32, 400, 100);

        // A stand-in opener first among PATH's absolute entries; the current folder, which the empty
        // and "." entries before it name, holds another that must never run.
        m_bin = machine.prefix().root() / "bin";
        const fs::path here = machine.prefix().root() / "here";
        for (const fs::path& dir : {m_bin, here}) {
            fs::create_directories(dir);
            std::ofstream(dir / "xdg-open") << "#!/bin/sh\nexit 0\n";
            // A PATH search passes over files that cannot be executed, so both copies need the
            // execute bit to be real candidates.
            fs::permissions(dir / "xdg-open", fs::perms::owner_all);
        }
        // The current folder and PATH belong to the whole process, so the old values are kept for
        // TearDown to put back.
        m_oldDir = fs::current_path();
        fs::current_path(here);
        const char* path = std::getenv("PATH");
        // Copied into a string because the setenv below may invalidate the pointer that getenv
        // returned.
        m_oldPath = path ? path : "";
        // An empty entry means the current folder, as "." does, so the search order is here, here,
        // bin, then the old PATH. A search that honoured relative entries would find the copy in
        // "here" first, and the link test would see the wrong program path.
        setenv("PATH", (":.:" + m_bin.string() + ":" + m_oldPath).c_str(), 1);
    }
    void TearDown() override
    {
        // Steps out of the folder before the prefix around it is deleted, and keeps later tests in
        // the same process from starting there.
        fs::current_path(m_oldDir);
        setenv("PATH", m_oldPath.c_str(), 1);
        CpuLoadSamplerEnd();
    }

    // A Windows 98 machine: its processor statistic, its resource heaps and its dynamic statistics.
    void windows98()
    {
        machine.version.setWindows98();
        machine.machine().dynData = &dyn;
        machine.machine().win16 = &win16;
        // This call alone does not start the processor statistic: the tests with detection off
        // make it and still expect no read of StartStat. The statistic is started by the first
        // sample, on a tick.
        CpuLoadSamplerStart();
    }

    std::string caption(TForm1& form, const char* name) { return widget<QLabel>(form, name)->text().toStdString(); }
    int bar(TForm1& form, const char* name) { return widget<QProgressBar>(form, name)->value(); }
    // Joins the three heap figures in screen order, GDI, System and User, so that one comparison
    // covers them all. This is not the order of the routine's arguments, which is system, GDI,
    // user.
    std::string resources(TForm1& form)
    {
        return caption(form, "Label60") + " / " + caption(form, "Label61") + " / " + caption(form, "Label62");
    }

  public:

    // Public because the case table of AProbeThatFailsShowsZeroAndLeavesTheMemoryCurrent reaches
    // dyn and win16 through an AboutPageTest&. Protected members could not be used that way from a
    // test body, which is a member of a class derived from this one.
    FakeDynData dyn;
    testing_machine::FakeWin16 win16;
    testing_machine::FakeProcessList processes;
    testing_machine::FakeProcessStarter starter;
    fs::path m_bin;
    fs::path m_oldDir;
    std::string m_oldPath;
};

// Every control of both pages: where it is, what it says and how it looks.
TEST_F(AboutPageTest, EveryControlStandsWhereTheLayoutPutsIt)
{
    auto form = open();
    // Cannot be mistaken for a real colour, since the comparison below is made on 24 bits only.
    constexpr unsigned kNone = 0xFFFFFFFF; // a colour not checked
    constexpr unsigned kNavy = 0x000080;   // as 0xRRGGBB
    struct Control {
        const char* page;
        const char* name;
        int left, top, width, height; // a size of 0: the control sizes itself
        const char* caption;          // nullptr: not a label
        const char* family;
        int pixels;
        unsigned colour;
        bool bold, underline, hand;
    };
    const char* about = "TabSheet3";
    const char* sponsor = "TabSheet5";
    const char* sans = "Liberation Sans";
    const char* verdana = "DejaVu Sans";
    // The captions are those of a window that has not ticked yet: free memory without its share,
    // the heaps at "100 %" and the processor load at "100%" with no blank. The first tick rewrites
    // these, as the later tests show.
    const Control controls[] = {
        {about, "RxLabel1", 16, 24, 169, 33, "Pelmora SE", verdana, 27, kNavy, false, false, false},
        {about, "RxLabel2", 16, 56, 0, 0, "for Windows 9x/Me", verdana, 19, kNavy, false, false, false},
        {about, "Label1", 314, 64, 0, 0, "Version 3.1", verdana, 11, 0x000000, false, false, false},
        {about, "Image2", 344, 16, 32, 32, nullptr, sans, 11, kNone, false, false, false},
        {about, "GroupBox4", 16, 84, 364, 7, nullptr, sans, 11, kNone, false, false, false},
        {about, "Label57", 16, 100, 0, 0, "GDI :", sans, 11, kNone, false, false, false},
        {about, "Label60", 46, 100, 0, 0, "100 %", sans, 11, kNone, false, false, false},
        {about, "Label58", 104, 100, 0, 0, "System :", sans, 11, kNone, false, false, false},
        {about, "Label61", 150, 100, 0, 0, "100 %", sans, 11, kNone, false, false, false},
        {about, "Label59", 204, 100, 0, 0, "User :", sans, 11, kNone, false, false, false},
        {about, "Label62", 234, 100, 0, 0, "100 %", sans, 11, kNone, false, false, false},
        {about, "Label47", 288, 100, 0, 0, "CPU Usage :", sans, 11, kNone, false, false, false},
        {about, "Label48", 352, 100, 0, 0, "100%", sans, 11, kNone, false, false, false},
        {about, "GroupBox1", 16, 116, 364, 7, nullptr, sans, 11, kNone, false, false, false},
        {about, "Label32", 16, 136, 0, 0, "Total Physical Memory :", sans, 11, kNone, false, false, false},
        {about, "Label24", 136, 136, 0, 0, "64 MB", sans, 11, kNone, false, false, false},
        {about, "Label33", 16, 152, 0, 0, "Free Physical Memory :", sans, 11, kNone, false, false, false},
        {about, "Label25", 136, 152, 0, 0, "32 MB", sans, 11, kNone, false, false, false},
        {about, "ProgressBar1", 16, 176, 369, 16, nullptr, sans, 11, kNone, false, false, false},
        {about, "Label35", 16, 208, 0, 0, "Total Swap File :", sans, 11, kNone, false, false, false},
        {about, "Label27", 112, 208, 0, 0, "400 MB", sans, 11, kNone, false, false, false},
        {about, "Label36", 16, 224, 0, 0, "Free Swap File :", sans, 11, kNone, false, false, false},
        {about, "Label28", 112, 224, 0, 0, "100 MB", sans, 11, kNone, false, false, false},
        {about, "ProgressBar2", 16, 248, 364, 16, nullptr, sans, 11, kNone, false, false, false},
        {about, "Label6", 16, 280, 0, 0, "Email :", sans, 11, kNone, false, false, false},
        {about, "Label2", 56, 280, 0, 0, "pelmora@example.org", sans, 11, kNavy, false, true, true},
        {about, "Label7", 16, 296, 0, 0, "Homepage : ", sans, 11, kNone, false, false, false},
        {about, "Label13", 80, 296, 0, 0, "https://pelmora.example.org/", sans, 11, kNavy, false, true, true},
        {about, "Label12", 16, 312, 0, 0,
         "Tell us what you think of Pelmora: every message is read.", sans, 11, kNone, false, false,
         false},
        {sponsor, "Image1", 16, 24, 125, 125, nullptr, sans, 11, kNone, false, false, true},
        {sponsor, "Label37", 152, 24, 0, 0, "Your day on one page", sans, 11, kNone, true, false, false},
        {sponsor, "Label38", 152, 48, 0, 0, "- Notes, lists and reminders side by side,", sans, 11, kNone, false,
         false, false},
        {sponsor, "Label39", 152, 61, 0, 0, "  one click away in the notification area", sans, 11, kNone, false,
         false, false},
        {sponsor, "Label40", 152, 80, 0, 0, "- Finds any note as you type, even notes", sans, 11, kNone, false,
         false, false},
        {sponsor, "Label41", 152, 93, 0, 0, "  you wrote years ago", sans, 11, kNone, false, false, false},
        {sponsor, "Label42", 152, 112, 0, 0, "- Starts in a blink and leaves your", sans, 11, kNone, false, false,
         false},
        {sponsor, "Label43", 152, 125, 0, 0, "  memory to your programs", sans, 11, kNone, false, false, false},
        {sponsor, "Label44", 16, 164, 0, 0, "Remember everything, carry nothing.", sans, 11, kNone, true, false,
         false},
        {sponsor, "Label45", 16, 184, 0, 0, "Quorvia keeps what you need to remember in one place and", sans, 11,
         kNone, false, false, false},
        {sponsor, "Label46", 16, 197, 0, 0, "reminds you of it at the right time. Its notes are plain", sans, 11,
         kNone, false, false, false},
        {sponsor, "Label50", 16, 210, 0, 0, "text files that any editor opens, and it is free for use", sans, 11,
         kNone, false, false, false},
        {sponsor, "Label51", 16, 223, 0, 0, "at home.", sans, 11, kNone, false, false, false},
        {sponsor, "Label53", 208, 256, 0, 0, "Download/upgrade now! Free!", verdana, 11, kNavy, false, true, true},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* w = widget(*form, c.name);
        // An assertion rather than an expectation, because the lines that follow dereference the
        // pointer.
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName().toStdString(), c.page);
        EXPECT_EQ(w->x(), c.left);
        EXPECT_EQ(w->y(), c.top);
        // Labels that size themselves depend on font metrics, so only their position is checked.
        if (c.width) {
            EXPECT_EQ(w->width(), c.width);
            EXPECT_EQ(w->height(), c.height);
        }
        if (c.caption) {
            auto* label = qobject_cast<QLabel*>(w);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text().toStdString(), c.caption);
        }
        EXPECT_EQ(w->font().family().toStdString(), c.family);
        EXPECT_EQ(w->font().pixelSize(), c.pixels);
        EXPECT_EQ(w->font().bold(), c.bold);
        EXPECT_EQ(w->font().underline(), c.underline);
        if (c.colour != kNone) {
            // rgb() carries the alpha in its top byte; the mask leaves 0xRRGGBB to compare with
            // the table.
            EXPECT_EQ(w->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, c.colour);
        }
        // Compares two booleans, so the check works both ways: a link must have the hand and a
        // plain label must not.
        EXPECT_EQ(w->cursor().shape() == Qt::PointingHandCursor, c.hand);
    }

    // The pictures, and the rules that are boxes without a caption.
    EXPECT_EQ(widget<QLabel>(*form, "Image2")->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(widget<QLabel>(*form, "Image1")->pixmap().size(), QSize(125, 125));
    EXPECT_EQ(widget<QGroupBox>(*form, "GroupBox4")->title(), "");
    EXPECT_EQ(widget<QGroupBox>(*form, "GroupBox1")->title(), "");
    EXPECT_EQ(form->TabSheet5->Caption(), "Quorvia 2.1");
    // Page indexes count from 0, so the sponsor's page is the sixth and "About" the seventh.
    EXPECT_EQ(form->TabSheet5->PageIndex(), 5);
    EXPECT_EQ(form->TabSheet3->PageIndex(), 6);

    // The probe's own timer is off: the window's timer refreshes it.
    EXPECT_FALSE(form->SystemProbe1->AutoRefresh());
    EXPECT_FALSE(form->SystemProbe1->RefreshTimer()->Enabled());
    EXPECT_EQ(form->SystemProbe1->RefreshInterval(), 1000);
    // Still empty because opening the window does not refresh the probe; a tick that succeeds
    // leaves "Ready" here.
    EXPECT_EQ(form->SystemProbe1->Status, "");
}

// The name over a white shadow one pixel to the lower left, drawn by the label itself.
TEST_F(AboutPageTest, TheProductsNameCastsItsShadow)
{
    auto form = open();
    EXPECT_EQ(form->RxLabel1->ShadowColor(), vcl::clWhite);
    EXPECT_EQ(form->RxLabel1->ShadowPos(), vcl::spLeftBottom);
    EXPECT_EQ(form->RxLabel1->ShadowSize(), 1);
    EXPECT_FALSE(form->RxLabel1->AutoSize());
    EXPECT_EQ(form->RxLabel2->ShadowPos(), vcl::spLeftBottom);
    EXPECT_EQ(form->RxLabel2->ShadowSize(), 1);

    // grab() renders the widget into a pixmap without the window being shown, so the pixels come
    // from the label's own painting.
    const QImage image = widget(*form, "RxLabel1")->grab().toImage();
    int navy = 0, white = 0, whiteBelowLeftOfNavy = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            navy += p == 0x000080;
            white += p == 0xFFFFFF;
            // Rows grow downwards, so a navy pixel at (10, 5) looks for white at (9, 6). The two
            // bounds keep that neighbour inside the image at the left column and the bottom row.
            if (p == 0x000080 && x > 0 && y + 1 < image.height() && (image.pixel(x - 1, y + 1) & 0xFFFFFF) == 0xFFFFFF)
                ++whiteBelowLeftOfNavy;
        }
    // Lower bounds rather than exact counts: blended pixels at the edges of the letters match
    // neither colour, and their number varies with the way the font is rendered.
    EXPECT_GT(navy, 50);
    EXPECT_GT(white, 20);
    EXPECT_GT(whiteBelowLeftOfNavy, 0);
}

// Changes the figures under an open window and ticks. Free amounts must follow each change, while
// the two totals keep the values read when the window opened.
TEST_F(AboutPageTest, EachTickShowsTheMemoryAsItIsNow)
{
    windows98();
    auto form = open();
    // Before the first tick the caption has no share; the tick turns it into the form "16 MB (25
    // %)".
    EXPECT_EQ(caption(*form, "Label25"), "32 MB");

    struct Case {
        std::uint64_t freeBytes, swapTotalBytes, swapFreeBytes;
        const char *free, *swapFree;
        int freeBar, swapBar;
    };
    const std::uint64_t MB = 1u << 20;
    // Shares are taken from whole megabytes. 16.7 MB free counts as 16, and 16 of 64 is 25 %,
    // where the exact bytes would give 26 %. The swap share divides by the total of the start: 500
    // of 400 is 125 % although the page file is now 800 MB, and the bar stops at 100.
    const Case cases[] = {
        {16 * MB + 7 * MB / 10, 400 * MB, 300 * MB, "16 MB (25 %)", "300 MB (75 %)", 25, 75},
        {MB * 19 / 10, 400 * MB, 100 * MB, "1 MB (1 %)", "100 MB (25 %)", 1, 25}, // 1.9 MB: truncated
        {64 * MB, 800 * MB, 500 * MB, "64 MB (100 %)", "500 MB (125 %)", 100, 100}, // the page file grew
        {0, 100 * MB, 0, "0 MB (0 %)", "0 MB (0 %)", 0, 0},
    };
    for (const Case& c : cases) {
        machine.memory.figures.availPhys = c.freeBytes;
        machine.memory.figures.totalPageFile = c.swapTotalBytes;
        machine.memory.figures.availPageFile = c.swapFreeBytes;
        form->Timer1->Tick();
        EXPECT_EQ(caption(*form, "Label25"), c.free);
        EXPECT_EQ(caption(*form, "Label28"), c.swapFree);
        // Stays at 400 MB even in the rows that set totalPageFile to 800 or 100 MB.
        EXPECT_EQ(caption(*form, "Label27"), "400 MB") << "the total measured at the start";
        EXPECT_EQ(caption(*form, "Label24"), "64 MB");
        EXPECT_EQ(bar(*form, "ProgressBar1"), c.freeBar);
        EXPECT_EQ(bar(*form, "ProgressBar2"), c.swapBar);
    }
}

// No page file at the start (common on these machines): the swap share reads 0 % rather than dividing by
// nothing; the probe's page-file error shows as "0 %" in the resource labels.
TEST_F(AboutPageTest, WithoutAPageFileTheSwapShareIsZero)
{
    windows98();
    // Must come before open(), because the swap total is read once, at the opening.
    setMemory(64, 32, 0, 0);
    auto form = open();
    form->Timer1->Tick();
    EXPECT_EQ(caption(*form, "Label27"), "0 MB");
    EXPECT_EQ(caption(*form, "Label28"), "0 MB (0 %)");
    EXPECT_EQ(bar(*form, "ProgressBar2"), 0);
    EXPECT_EQ(resources(*form), "0 % / 0 % / 0 %");
    // The memory share, 32 of 64 MB, is still shown although the probe failed in the same tick.
    EXPECT_EQ(caption(*form, "Label25"), "32 MB (50 %)");
}

// Above 64 GB the megabyte figures stop at 65535, but the shares and the bars are those of the real
// figures, at the opening and on each tick.
TEST_F(AboutPageTest, SharesAbove64GBAreThoseOfTheRealFigures)
{
    struct Case {
        std::uint64_t totalMb, freeMb, swapMb, swapFreeMb;
        const char *free, *swapFree;
        int freeBar, swapBar;
    };
    // Each row separates the real figures from the capped ones. In the first, 32768 of 131072 MB
    // is 25 %, where a total capped at 65535 would give 50 %. In the second, 65536 of 262144 MB of
    // swap is 25 %, where two capped figures would give 100 %.
    const Case cases[] = {
        {128 * 1024, 32 * 1024, 0, 0, "32768 MB (25 %)", "0 MB (0 %)", 25, 0},
        {128 * 1024, 96 * 1024, 256 * 1024, 64 * 1024, "65535 MB (75 %)", "65535 MB (25 %)", 75, 25},
        {96 * 1024, 48 * 1024, 8 * 1024, 6 * 1024, "49152 MB (50 %)", "6144 MB (75 %)", 50, 75},
        {24 * 1024, 6 * 1024, 0, 0, "6144 MB (25 %)", "0 MB (0 %)", 25, 0},  // as below 64 GB always
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free);
        setMemory(c.totalMb, c.freeMb, c.swapMb, c.swapFreeMb);
        // A new window for each case, since the totals are measured at the opening.
        auto form = open();
        EXPECT_EQ(bar(*form, "ProgressBar1"), c.freeBar) << "at the opening";
        EXPECT_EQ(bar(*form, "ProgressBar2"), c.swapBar) << "at the opening";
        form->Timer1->Tick();
        // The total obeys the same cap: 131072 MB reads "65535 MB", while 24576 MB is shown as it
        // is.
        EXPECT_EQ(caption(*form, "Label24"), c.totalMb > 65535 ? "65535 MB" : std::to_string(c.totalMb) + " MB");
        EXPECT_EQ(caption(*form, "Label25"), c.free);
        EXPECT_EQ(caption(*form, "Label28"), c.swapFree);
        EXPECT_EQ(bar(*form, "ProgressBar1"), c.freeBar);
        EXPECT_EQ(bar(*form, "ProgressBar2"), c.swapBar);
    }
}

// Walks one window through a failed start, recovery, a changed load and a setting that stops the
// sampling, checking the caption after a tick at each stage.
TEST_F(AboutPageTest, TheProcessorLoadFollowsTheSamplerAndItsSetting)
{
    windows98();
    auto form = open();

    // A sampler that raises (the statistic cannot be started) reads as no load; once it works the load
    // shows.
    dyn.refuseOpen(FakeDynData::StartStat);
    // Set while the statistic is still refused, so the "0 %" below can only come from the failure
    // and not from an idle processor.
    dyn.usage = 37;
    form->Timer1->Tick();
    EXPECT_EQ(caption(*form, "Label48"), "0 %");
    dyn.allowOpen(FakeDynData::StartStat);
    // A failed start is not remembered: this tick tries again and gets the 37.
    form->Timer1->Tick();
    EXPECT_EQ(caption(*form, "Label48"), "37 %");
    dyn.usage = 55;
    form->Timer1->Tick();
    EXPECT_EQ(caption(*form, "Label48"), "55 %");

    // A flag that is neither 0 nor 1: no sample (a sample would give 90), the last load stays.
    form->Loaded.disableCpuDetect = 2;
    dyn.usage = 90;
    form->Timer1->Tick();
    EXPECT_EQ(caption(*form, "Label48"), "55 %");
}

// With the setting at 1 the caption is "...%" on each tick, and the processor statistic is left
// alone altogether.
TEST_F(AboutPageTest, WithDetectionOffTheSamplerIsNeverCalled)
{
    windows98();
    // Stored before open(), which reads the settings.
    putInteger("Disable_CPU_Detect", 1);
    auto form = open();
    for (int i = 0; i < 3; ++i) {
        form->Timer1->Tick();
        EXPECT_EQ(caption(*form, "Label48"), "...%");
    }
    EXPECT_EQ(dyn.reads(FakeDynData::StartStat), 0) << "the processor statistic is never started";
    EXPECT_FALSE(dyn.running);
}

// Only 0 samples and only 1 shows "...%". With 7 the tick repeats the last load, and as nothing
// has been sampled yet that is still 0.
TEST_F(AboutPageTest, AStrayFlagBeforeAnySampleShowsNoLoad)
{
    windows98();
    putInteger("Disable_CPU_Detect", 7);
    auto form = open();
    form->Timer1->Tick();
    EXPECT_EQ(caption(*form, "Label48"), "0 %");
    EXPECT_EQ(dyn.reads(FakeDynData::StartStat), 0);
}

// On the NT family the sampler has no performance data here and raises; the probe leaves the heaps at 0
// without an error.
TEST_F(AboutPageTest, OnTheNtFamilyTheHeapsReadZeroWithoutAnError)
{
    // No windows98() here, so neither the dynamic statistics nor the 16-bit side is installed by
    // this test.
    auto form = open();
    form->Timer1->Tick();
    EXPECT_EQ(caption(*form, "Label48"), "0 %");
    EXPECT_EQ(resources(*form), "0 % / 0 % / 0 %");
    EXPECT_EQ(form->SystemProbe1->Status, "Ready");
    // The 120 processes come from SetUp; finding them shows that the probe did refresh, so the
    // zero heaps are not those of a probe that never ran.
    EXPECT_EQ(form->SystemProbe1->Process->ProcessTotal, 120);
}

// FakeWin16 answers 0x7F4B for system, 0x0152 for GDI and 0x3C41 for user. The low bytes 0x4B,
// 0x52 and 0x41 are 75, 82 and 65, shown here in the order GDI, System, User. A high byte left in
// would give 32587 instead of 75.
TEST_F(AboutPageTest, TheHeapsShowWhatTheProbeReads)
{
    windows98();
    auto form = open();
    form->Timer1->Tick();
    EXPECT_EQ(resources(*form), "82 % / 75 % / 65 %"); // GDI, System, User
    EXPECT_EQ(form->SystemProbe1->Status, "Ready");
}

// However the probe fails, the three heaps read "0 %" and the memory figures, taken before it, are
// current.
TEST_F(AboutPageTest, AProbeThatFailsShowsZeroAndLeavesTheMemoryCurrent)
{
    struct Case {
        const char* what;
        std::function<void(AboutPageTest&)> fail;
    };
    // The first two fail on the 16-bit side: an instance of 2 lies below 32 and so is an error
    // code, and a missing routine makes getProcAddress return 0. The third leaves that side
    // working and breaks a statistic instead.
    const Case cases[] = {
        {"USER cannot be loaded", [](AboutPageTest& t) { t.win16.loadResult = 2; }},
        {"the routine is missing", [](AboutPageTest& t) { t.win16.hasRoutine = false; }},
        {"a statistic is damaged",
         [](AboutPageTest& t) { t.dyn.setStat("KERNEL\\VMs", 1, REG_BINARY, 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the failure of the case before, so that each case starts from a probe that works.
        win16 = {};
        dyn.statValues.clear();
        windows98();
        auto form = open();
        form->Timer1->Tick();
        // A good refresh first: the zeros expected below must then replace real figures. If this
        // did not hold, the rest of the test would prove nothing, hence the assertion.
        ASSERT_EQ(resources(*form), "82 % / 75 % / 65 %");
        c.fail(*this);
        // Changed together with the failure, to show that the same tick still updates the memory:
        // 8 of 64 MB is 12.5 %, cut to 12, and 200 of 400 MB is 50 %.
        machine.memory.figures.availPhys = 8u << 20;
        machine.memory.figures.availPageFile = 200u << 20;
        form->Timer1->Tick();
        EXPECT_EQ(resources(*form), "0 % / 0 % / 0 %");
        EXPECT_EQ(caption(*form, "Label25"), "8 MB (12 %)");
        EXPECT_EQ(caption(*form, "Label28"), "200 MB (50 %)");
        EXPECT_EQ(bar(*form, "ProgressBar1"), 12);
        EXPECT_EQ(bar(*form, "ProgressBar2"), 50);
        // A refresh that fails never reaches "Ready", so this text tells it apart from one that
        // found the heaps at 0, as on the NT family.
        EXPECT_EQ(form->SystemProbe1->Status, "Refreshing...");
        EXPECT_EQ(machine.dialogs.shown.size(), 0u) << "nothing is reported";
        // Puts back the figures of SetUp for the window the next case opens.
        machine.memory.figures.availPhys = 32u << 20;
        machine.memory.figures.availPageFile = 100u << 20;
    }
}

// Each link hands its target to the desktop's opener, as its single argument.
TEST_F(AboutPageTest, EachLinkHandsItsTargetToTheOpener)
{
    auto form = open();
    const std::pair<const char*, const char*> links[] = {
        {"Label2", "mailto:pelmora@example.org"},
        {"Label13", "https://pelmora.example.org/"},
        {"Image1", "https://quorvia.example.com/download"},
        {"Label53", "https://quorvia.example.com/download"},
    };
    for (const auto& [name, target] : links) {
        SCOPED_TRACE(name);
        // Emptied before each click, so that a count of 1 belongs to this link alone.
        starter.started.clear();
        widget_events::click(widget(*form, name), QPoint(3, 3));
        ASSERT_EQ(starter.started.size(), 1u);
        // The copy in bin, not the one in the current folder that the first two PATH entries name.
        EXPECT_EQ(starter.started[0].program, m_bin / "xdg-open");
        // Comparing the whole vector also proves that the target is neither split nor accompanied
        // by options.
        EXPECT_EQ(starter.started[0].args, std::vector<std::string>{target});
    }

    // "Email :" is no link.
    starter.started.clear();
    widget_events::click(widget(*form, "Label6"), QPoint(3, 3));
    EXPECT_TRUE(starter.started.empty());
    // The successful links above reported nothing either, since the list of dialogs is not emptied
    // anywhere in this test.
    EXPECT_TRUE(machine.dialogs.shown.empty());
}

// A link whose opener cannot be started says so in the error box, once per press: a user who pressed
// it (by the keyboard, with a screen reader) otherwise waits for something that never comes.
TEST_F(AboutPageTest, ALinkThatCannotBeOpenedSaysSo)
{
    auto form = open();
    // The opener is still found on PATH; it is the start itself that fails.
    starter.refuse = true;
    const std::pair<const char*, const char*> links[] = {
        {"Label2", "Unable to open mailto:pelmora@example.org"},
        {"Label13", "Unable to open https://pelmora.example.org/"},
        {"Label53", "Unable to open https://quorvia.example.com/download"},
    };
    for (const auto& [name, message] : links) {
        SCOPED_TRACE(name);
        // Emptied for each link, so the comparison below checks both the text and that there is
        // exactly one error box.
        machine.dialogs.shown.clear();
        widget_events::click(widget(*form, name), QPoint(3, 3));
        EXPECT_EQ(machine.dialogs.errors(), std::vector<std::string>{message});
    }
}

} // namespace
