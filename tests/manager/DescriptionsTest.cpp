// The descriptions under the pointer, driven by pointer movement through the shown window: the pointer
// goes to whatever widget lies on top at that place, as on a screen, so overlapping labels and greyed
// rows are tried as users meet them.
#include "ManagerFixture.h"

#include "manager/Descriptions.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTabWidget>

using namespace manager_test;

namespace {

// Each test gets a freshly opened and shown form. A test usually marks the two description labels,
// moves the pointer with one of the helpers, and compares the labels with an entry of
// descriptions::kPairs. pointAtControl and pointAtWidget work out a place and hand it to pointAt,
// which finds the topmost widget there and delivers the event through send. Calling send directly
// skips that search and reaches a chosen widget even where another covers it.
class DescriptionsTest : public ManagerTest {
  protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        form = open();
        form->Show();
    }

    // Moves the pointer to (x, y) of `page`, onto whatever lies there on top.
    void pointAt(int page, int x, int y)
    {
        // The page has to be current before the lookup below, because childAt passes over hidden
        // widgets and the other sheets are hidden. The test of undescribed controls also relies on
        // this call leaving the two lines alone: it marks them, moves to another page and still
        // expects "before".
        form->PageControl1->SetActivePageIndex(page);
        QWidget* top = form->Widget();
        QWidget* sheet = form->PageControl1->Pages(page)->Widget();
        const QPoint at = sheet->mapTo(top, QPoint(x, y));
        // childAt gives null where no child lies, and the window itself then takes the event.
        QWidget* target = top->childAt(at);
        if (!target)
            target = top;
        // The position is converted to the target's own coordinates, which is what a mouse event
        // carries.
        send(target, target->mapFrom(top, at));
    }
    // Moves the pointer onto a control, just inside its left edge at half its height.
    void pointAtControl(int page, vcl::TControl* control) { pointAtWidget(page, control->Widget()); }
    void pointAtWidget(int page, QWidget* w)
    {
        // geometry() is relative to the widget's parent, while pointAt reads its numbers as sheet
        // coordinates, so the widget must sit directly on the page. Halving the width keeps the
        // point inside narrow widgets: one 6 pixels wide is hit at 3, not 4.
        const QRect r = w->geometry();
        pointAt(page, r.left() + std::min(4, r.width() / 2), r.top() + r.height() / 2);
    }
    // Moves the pointer over a widget itself, whatever lies above it.
    static void send(QWidget* w, QPoint pos)
    {
        // No button is held, so this is a plain hover. sendEvent delivers it before returning, so
        // the labels can be read straight afterwards and the event can live on the stack.
        QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    std::pair<std::string, std::string> lines() const
    {
        return {form->Label8->Caption(), form->Label9->Caption()};
    }
    // The index is not checked; n must lie from 0 to kPairCount - 1. Pair 0 stands for cleared
    // lines. Building std::string values makes the comparison go by text, not by pointer.
    static std::pair<std::string, std::string> pair(int n)
    {
        return {descriptions::kPairs[n].first, descriptions::kPairs[n].second};
    }
    // Writes a text that no description uses, so that a test can tell lines left alone from lines
    // cleared or rewritten. Without it, a repeated pair could pass on what the previous step left
    // behind.
    void mark() const
    {
        form->Label8->SetCaption("before");
        form->Label9->SetCaption("before");
    }

    std::unique_ptr<TForm1> form;
};

// Every pair to the character: these are the lines users have always read, misspellings and the one
// trailing blank included.
TEST(DescriptionPairs, AreTheTextsUsersKnow)
{
    // Position is the pair's number, so the order matters. The array takes its size from
    // kPairCount: an entry too many does not compile, and one too few leaves null pointers, which
    // fail against any real text.
    const std::pair<const char*, const char*> expected[descriptions::kPairCount] = {
        {"", ""},
        {"Define amounts of RAM that Pelmora will try to recover when the",
         "minimum level is reached. Usually, it is about 1/6 of your RAM"},
        {"Define amounts of RAM that Pelmora will try to recover when the",
         "minimum level is reached. Usually, it is about 1/4 of your RAM"},
        {"Define the minimum level whitch Pelmora will start recover your",
         "RAM when it is reached. Usually, it is about 1/16 of your RAM"},
        {"Use this option to disable the CPU usage detection. You only need to",
         "do this if your CPU usage always shows 100%."},
        {"Pelmora will recover and defragment your RAM if only the CPU",
         "usage below ... %. Usually it is about 90%"},
        {"Pelmora will recover and defragment your RAM if only the CPU", "usage below ... %."},
        {"This feature allows Pelmora to recover and defragment your RAM",
         "automatically every ... minutes. Usually it is about 3 minutes."},
        {"Use this feature to manually recover and defragment amount of RAM", "by clicking the popup menu."},
        {"When enabled, Pelmora Manager will appear on the top of other", "application windows."},
        {"By checking this checkbox, Pelmora will run automatically each", "time you start Windows."},
        {"When enabled, Pelmora will show available RAM level in the tray ",
         "icon. Note: this feature will take about 200 kb of memory."},
        {"When enabled, Pelmora will also clear the clipboard when freeing", "up RAM."},
        {"When enabled, Pelmora will play a confirmation sound when freeing", "up RAM."},
        {"Use this slide bar to define the minimum cache size. Usually, you can",
         "set it up to 1/8 of total RAM installed."},
        {"Use this slide bar to define the maximum cache size. Usually, you can",
         "set it up to 1/4 of total RAM installed."},
        {"If you frequantly use multimedia application which require large",
         "amounts of RAM, you can try to set it to 1024 kb, else try 512 kb."},
        {"Use this slide bar to define the name cache size.", ""},
        {"Use this slide bar to define the directory cache size.", ""},
        {"Try this option to increase your system performance when running", "multimedia applications."},
        {"Try this option to increase your harddisk performance when Windows", "access swap file."},
        {"When enabled, Windows will use the phisycal RAM as much as possible",
         "before using the virtual memory."},
    };
    for (int n = 0; n < descriptions::kPairCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_STREQ(descriptions::kPairs[n].first, expected[n].first);
        EXPECT_STREQ(descriptions::kPairs[n].second, expected[n].second);
    }
}

TEST_F(DescriptionsTest, EveryDescribedControlShowsItsPair)
{
    // The pair is the index into kPairs that hovering the control must show.
    struct Case {
        int page;
        vcl::TControl* control;
        int pair;
    };
    TForm1& f = *form;
    // Controls in one row need not share a text: Target and Label18 show pair 1, but RxSlider1
    // between them shows pair 2.
    const Case cases[] = {
        {0, f.Target, 1},      {0, f.RxSlider1, 2},   {0, f.Label18, 1},     {0, f.Minimum, 3},
        {0, f.RxSlider2, 3},   {0, f.Label31, 3},     {0, f.CheckBox6, 4},   {0, f.CPUFree, 5},
        {0, f.RxSpinEdit7, 6}, {0, f.Label23, 6},     {0, f.TimeFree, 7},    {0, f.RxSpinEdit1, 7},
        {0, f.Label14, 7},     {0, f.RxSpinEdit2, 7}, {0, f.Label15, 7},     {0, f.PopMenu, 8},
        {0, f.RxSpinEdit3, 8}, {0, f.Label19, 8},     {0, f.RxSpinEdit4, 8}, {0, f.Label20, 8},
        {0, f.RxSpinEdit5, 8}, {0, f.Label21, 8},     {1, f.CheckBox7, 9},   {1, f.CheckBox2, 10},
        {1, f.CheckBox3, 11},  {1, f.CheckBox5, 12},  {1, f.CheckBox1, 13},  {2, f.RxSlider3, 14},
        {2, f.RxSlider4, 15},  {2, f.RxSlider5, 16},  {3, f.RxSlider6, 17},  {3, f.RxSlider7, 18},
        {4, f.CheckBox8, 19},  {4, f.CheckBox9, 20},  {4, f.CheckBox10, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->Name);
        // Neighbouring cases often expect the same pair, such as Minimum and RxSlider2 with 3, so
        // the lines are reset before each move.
        mark();
        pointAtControl(c.page, c.control);
        EXPECT_EQ(lines(), pair(c.pair));
    }
    // Checked once after all the moves, with the form never edited in between.
    EXPECT_FALSE(form->Button2->Enabled()) << "a description changes nothing else";
}

TEST_F(DescriptionsTest, AControlWithoutADescriptionLeavesTheLines)
{
    TForm1& f = *form;
    const std::pair<int, vcl::TControl*> undescribed[] = {
        {0, f.Button5}, {1, f.Edit1},     {1, f.SpeedButton1}, {2, f.Label3},  {2, f.Label16},
        {2, f.Label49}, {2, f.ComboBox1}, {2, f.Button4},      {3, f.Label55}, {3, f.Label4},
        {3, f.Label54}, {3, f.ComboBox2}, {3, f.Button6},
    };
    for (auto [page, control] : undescribed) {
        SCOPED_TRACE(control->Name);
        mark();
        pointAtControl(page, control);
        // Clearing the lines would fail here too; that is what a page's background does, not a
        // control without a description.
        EXPECT_EQ(lines(), (std::pair<std::string, std::string>{"before", "before"}));
    }
}

TEST_F(DescriptionsTest, ThePagesBackgroundsClearTheLinesButTheFirstDescribesItsRows)
{
    struct Case {
        int page, x, y, pair;
    };
    // The points on page 0 sit on both sides of the edges of two bands. Between x 17 and 384, y 33
    // to 44 gives pair 1 and y 73 to 84 gives pair 3, edges included. One pixel outside, as at
    // (115, 32) or (385, 40), the lines are cleared.
    const Case cases[] = {
        {0, 115, 33, 1},  {0, 115, 32, 0},  {0, 340, 84, 3},  {0, 340, 85, 0},  {0, 384, 40, 1}, {0, 385, 40, 0},
        {0, 17, 44, 1},   {0, 16, 40, 0},   {0, 200, 45, 0},  {0, 200, 73, 3},  {0, 200, 72, 0}, {0, 384, 78, 3},
        {1, 300, 200, 0}, {2, 300, 230, 0}, {3, 300, 230, 0}, {4, 300, 150, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " at " << c.x << "," << c.y);
        mark();
        form->PageControl1->SetActivePageIndex(c.page);
        // Sent straight to the sheet, since pointAt would pick any control that happens to lie at
        // the point.
        send(form->PageControl1->Pages(c.page)->Widget(), QPoint(c.x, c.y));
        EXPECT_EQ(lines(), pair(c.pair));
    }
}

TEST_F(DescriptionsTest, TheLaterOfTwoOverlappingLabelsIsTheOneUnderThePointer)
{
    // "% " lies on the processor row's title, which reaches across the row.
    const QRect percent = form->Label23->Widget()->geometry();
    // Without an overlap the test would prove nothing, so it stops here.
    ASSERT_TRUE(form->CPUFree->Widget()->geometry().intersects(percent));
    pointAt(0, percent.center().x(), percent.center().y());
    EXPECT_EQ(lines(), pair(6));
    // Same height, but near the title's left end, where the title itself is on top. Expecting a
    // different pair means the previous result cannot pass for this one.
    pointAt(0, form->CPUFree->Widget()->geometry().left() + 2, percent.center().y());
    EXPECT_EQ(lines(), pair(5));
}

TEST_F(DescriptionsTest, AGreyedRowStillShowsItsDescription)
{
    // Checking this box is what greys the row; the assertion below confirms it for the spin edit
    // before any hover is tried.
    form->CheckBox6->SetChecked(true);
    ASSERT_FALSE(form->RxSpinEdit7->Widget()->isEnabled());
    // Only the first element spells out its type; the list takes it from there, and the other two
    // braces convert to it.
    for (auto [control, n] :
         {std::pair<vcl::TControl*, int>{form->RxSpinEdit7, 6}, {form->Label23, 6}, {form->CPUFree, 5}}) {
        SCOPED_TRACE(control->Name);
        mark();
        pointAtControl(0, control);
        EXPECT_EQ(lines(), pair(n));
    }
}

TEST_F(DescriptionsTest, TheLinesAreClearedOnEveryChangeOfPage)
{
    auto* tabs = widget<QTabWidget>(*form, "PageControl1");
    // Page 0 comes last and is entered from page 4, because every other round starts on page 0 and
    // selecting the current tab again is no change.
    for (int page : {1, 2, 3, 4, 5, 0}) {
        SCOPED_TRACE(page);
        if (page == 0)
            pointAtControl(4, form->CheckBox8);
        else
            pointAtControl(0, form->Target);
        // The first line must hold text before the switch, otherwise finding it cleared would say
        // nothing.
        ASSERT_NE(form->Label8->Caption(), "");
        // Goes to the tab widget itself and not through SetActivePageIndex, which the other tests
        // use to change page without disturbing the lines.
        tabs->setCurrentIndex(page); // as the user's click on the tab does
        EXPECT_EQ(lines(), pair(0));
    }
}

} // namespace
