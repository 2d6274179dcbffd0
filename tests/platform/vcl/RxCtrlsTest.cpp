// The slider's and the spin edit's rules, as tables of inputs and the values they leave.
#include "vcl/RxCtrls.h"

#include "GuiApplication.h"
#include "TestMachine.h"
#include "platform/vcl/WidgetEvents.h"
#include "vcl/Forms.h"

#include <QLineEdit>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace vcl;
namespace ev = widget_events;

namespace {

// Gives each test a machine and an empty form. Controls are created with the form as owner, so the
// tests hold plain pointers and never delete them. The rule tests written with TEST need no widget
// and do without this fixture.
class RxTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Qt needs an application object before the first widget is built, so this must come
        // before the form.
        testing_machine::ensureGuiApplication();
        form = std::make_unique<TForm>(nullptr, "TRxTestForm");
        form->SetBounds(0, 0, 400, 200);
    }

    // Builds a control that the form both owns and shows. The bounds are set before the parent.
    // The pointer is good only while the form lives.
    template <class T> T* make(const char* name, int left, int top, int width, int height)
    {
        auto* c = new T(form.get());
        c->SetName(name);
        c->SetBounds(left, top, width, height);
        c->SetParent(form.get());
        return c;
    }

    // Declared before the form because members are destroyed in reverse order: the form and its
    // controls go while the machine is still there.
    testing_machine::TestMachine machine;
    std::unique_ptr<TForm> form;
};

// --- TRxSlider -------------------------------------------------------------------------------------

TEST(RxSliderStep, RoundsToTheNearestMultipleThenStepsOnce)
{
    struct Case {
        int value, increment, direction, expected;
    };
    // The result is the nearest multiple plus or minus one increment: 14 becomes 10, then 0 or 20.
    // Because rounding comes first, 16 steps up to 30 and not to 26. StepFrom knows no range, so 0
    // steps down to -10, and whoever calls it has to apply the limits.
    const Case cases[] = {
        {16, 10, -1, 10}, {16, 10, +1, 30}, // 16 rounds to 20
        {14, 10, -1, 0},  {14, 10, +1, 20}, // 14 rounds to 10
        {15, 10, -1, 10}, {15, 10, +1, 30}, // a tie goes to the even multiple, 20
        {25, 10, -1, 10}, {25, 10, +1, 30}, // ... and here too
        {20, 10, -1, 10}, {20, 10, +1, 30}, // a multiple steps straight on
        {0, 10, -1, -10}, {64, 10, +1, 70}, // the range is applied afterwards
        {3, 2, +1, 6},    {5, 2, -1, 2},    // step 2: 3 -> 4 (even tie), 5 -> 4
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRxSlider::StepFrom(c.value, c.increment, c.direction), c.expected)
            << c.value << " step " << c.increment << " dir " << c.direction;
}

// Runs the stepping rule through real key events, where the range applies as well. From 33 the
// nearest multiple is 30, so Right would give 40 and Left 20.
TEST_F(RxTest, SliderKeysMoveByTheRuleAndReportOnlyRealChanges)
{
    auto* s = make<TRxSlider>("RxSlider1", 120, 24, 217, 33);
    s->SetMaxValue(64);
    int changes = 0;
    s->OnChange = [&](TComponent* sender) {
        EXPECT_EQ(sender, s);
        ++changes;
    };
    QWidget* w = s->Widget();

    struct Case {
        int start;
        int key;
        int expected;
    };
    // The maximum of 64 is no multiple of 10, yet End reaches it and it stays a valid position.
    // From 64, Left rounds to 60 and lands on 50. From 5, a page down rounds to 0 (an even tie),
    // steps to -10 and is brought back to 0, which still counts as a move.
    const Case cases[] = {
        {16, Qt::Key_Left, 10},  {16, Qt::Key_Right, 30},  {64, Qt::Key_Left, 50},
        {64, Qt::Key_Right, 64}, // 60 + 10 is beyond the end: stays, no change
        {0, Qt::Key_Left, 0},    {33, Qt::Key_Home, 0},    {33, Qt::Key_End, 64},
        // Up and Down as Right and Left; a page is a fifth of the range in whole steps, here one step.
        {33, Qt::Key_Up, 40},    {33, Qt::Key_Down, 20},   {33, Qt::Key_PageUp, 40},
        {33, Qt::Key_PageDown, 20}, {5, Qt::Key_PageDown, 0}, {64, Qt::Key_PageUp, 64},
        {33, Qt::Key_Space, 33}, {33, Qt::Key_A, 33}, // not this slider's keys
    };
    for (const Case& c : cases) {
        // Setting the start value reports a change itself when the slider moves, so the counter is
        // cleared after it and not before.
        s->SetValue(c.start);
        changes = 0;
        ev::key(w, c.key);
        EXPECT_EQ(s->Value(), c.expected) << "from " << c.start << " key " << c.key;
        // One key press gives one report if the value moved and none if it stayed, as at either
        // end of the range.
        EXPECT_EQ(changes, c.expected != c.start ? 1 : 0) << "from " << c.start << " key " << c.key;
    }

    // A long range: a page of 24576 / 5, in whole steps of 10, from the nearest step.
    s->SetMaxValue(24576);
    // 24576 / 5 is 4915.2, which holds 491 whole steps of 10, so the page is 4910.
    EXPECT_EQ(s->PageSize(), 4910);
    s->SetValue(6026);
    ev::key(w, Qt::Key_PageUp);
    // 6026 rounds to 6030, and 6030 + 4910 = 10940. The two pages down then go through 6030 to
    // 1120.
    EXPECT_EQ(s->Value(), 10940);
    ev::key(w, Qt::Key_PageDown);
    ev::key(w, Qt::Key_PageDown);
    EXPECT_EQ(s->Value(), 1120);
}

TEST_F(RxTest, SliderProgramValuesAreClampedAndReportedOnlyWhenTheyMove)
{
    auto* s = make<TRxSlider>("RxSlider2", 120, 64, 217, 33);
    s->SetMaxValue(64);
    // Set before the handler is attached, so this move is not counted.
    s->SetValue(10);
    int changes = 0;
    s->OnChange = [&](TComponent*) { ++changes; };

    s->SetValue(10);
    EXPECT_EQ(changes, 0) << "the position it has";
    // Values set by the program are clamped but not rounded to the increment: 200 becomes 64, not
    // 60.
    s->SetValue(200);
    EXPECT_EQ(s->Value(), 64);
    EXPECT_EQ(changes, 1);
    s->SetValue(-5);
    EXPECT_EQ(s->Value(), 0);
    EXPECT_EQ(changes, 2);
    s->SetValue(50);
    // The move from 0 to 50 was the third change, and the pull from 50 to 40 is the fourth.
    s->SetMaxValue(40); // a new range pulls the position in, and that is a change
    EXPECT_EQ(s->Value(), 40);
    EXPECT_EQ(changes, 4);
}

TEST_F(RxTest, SliderClickBesideTheThumbStepsTowardTheClick)
{
    auto* s = make<TRxSlider>("RxSlider1", 120, 24, 217, 33);
    s->SetMaxValue(100);
    s->SetValue(50);
    auto* q = static_cast<QSlider*>(s->Widget());
    int changes = 0;
    s->OnChange = [&](TComponent*) { ++changes; };

    // The thumb stands at the middle of the range, so a point 2 pixels from the left edge is well
    // clear of it. A press and its release together make one step of 10; the value does not jump
    // to the place clicked.
    ev::click(q, QPoint(2, q->height() / 2));
    EXPECT_EQ(s->Value(), 40);
    ev::click(q, QPoint(q->width() - 3, q->height() / 2));
    EXPECT_EQ(s->Value(), 50);
    ev::click(q, QPoint(2, q->height() / 2));
    EXPECT_EQ(s->Value(), 40);
    EXPECT_EQ(changes, 3);
}

// --- TRxSpinEdit -----------------------------------------------------------------------------------

TEST(RxSpinEditRules, RoundHalfEvenAndWholeNumbers)
{
    // Halves go to the even neighbour, so 2.5 gives 2 where std::round would give 3. The results
    // are whole numbers, which doubles hold exactly, so EXPECT_EQ is enough.
    const std::pair<double, double> rounding[] = {{2.5, 2},   {3.5, 4},   {2.4, 2}, {2.6, 3},
                                                  {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {7, 7}};
    for (auto [in, out] : rounding)
        EXPECT_EQ(TRxSpinEdit::RoundHalfEven(in), out) << in;

    struct Parse {
        const char* text;
        bool whole;
        double value;
    };
    // Accepted are digits with at most one leading sign, leading zeros, and blanks around them. A
    // sign alone, a second sign, a fraction or an exponent makes the whole text no number; there
    // is no reading up to the first bad character.
    const Parse parses[] = {{"12", true, 12},  {"+5", true, 5},   {"-5", true, -5},  {"007", true, 7},
                            {" 3 ", true, 3},  {"", false, 0},    {"-", false, 0},   {"+", false, 0},
                            {"5-3", false, 0}, {"--5", false, 0}, {"1.5", false, 0}, {"1e3", false, 0}};
    for (const Parse& p : parses) {
        // -1 is the expected value of no row, so a success that fails to store its number shows
        // up. What a refusal leaves in v is not checked.
        double v = -1;
        EXPECT_EQ(TRxSpinEdit::ParseWhole(p.text, v), p.whole) << '"' << p.text << '"';
        if (p.whole) {
            EXPECT_EQ(v, p.value) << p.text;
        }
    }
}

TEST_F(RxTest, SpinEditProgramValuesAreRoundedAndBroughtIntoRange)
{
    auto* e = make<TRxSpinEdit>("RxSpinEdit7", 232, 158, 49, 21);
    e->SetMinValue(1);
    e->SetMaxValue(100);
    struct Case {
        double set;
        const char* shown;
    };
    // 99.5 is a tie that goes to the even 100, and 1.49 goes down to 1. Not-a-number compares
    // false with both limits, so it needs a rule of its own: it shows the minimum. Infinity is
    // simply above the range and shows the maximum.
    const Case cases[] = {{90, "90"},
                          {150, "100"},
                          {0, "1"},
                          {-7, "1"},
                          {2.5, "2"},
                          {3.5, "4"},
                          {99.5, "100"},
                          {100.4, "100"},
                          {1.49, "1"},
                          {std::numeric_limits<double>::quiet_NaN(), "1"},
                          {std::numeric_limits<double>::infinity(), "100"}};
    for (const Case& c : cases) {
        e->SetValue(c.set);
        EXPECT_EQ(e->Text(), c.shown) << c.set;
    }
}

TEST_F(RxTest, SpinEditKeysTypingAndLeavingTheField)
{
    auto* e = make<TRxSpinEdit>("RxSpinEdit2", 168, 192, 41, 21);
    e->SetMinValue(1);
    e->SetMaxValue(60);
    auto* edit = static_cast<QLineEdit*>(e->Widget());

    struct Case {
        const char* start;
        const char* typed; // appended at the end of the text
        int key;           // pressed after typing (0: none)
        const char* shown; // the text then
        const char* left;  // the text once the focus has left
        double value;      // what reading gives at the end
    };
    // The range is not enforced while typing: 300 stands until the focus leaves, then becomes 60.
    // Text that is no number survives leaving, but reads as the minimum of 1. That is also why Up
    // in an empty field gives 2.
    const Case cases[] = {
        {"3", "", Qt::Key_Up, "4", "4", 4},
        {"3", "", Qt::Key_Down, "2", "2", 2},
        {"60", "", Qt::Key_Up, "60", "60", 60}, // the top of the range
        {"1", "", Qt::Key_Down, "1", "1", 1},
        {"3", "a", 0, "3", "3", 3},   // refused
        {"3", "x.,", 0, "3", "3", 3}, // refused, every one
        {"3", "5", 0, "35", "35", 35},
        {"3", "00", 0, "300", "60", 60}, // above the range: the maximum on leaving
        {"", "-5", 0, "-5", "1", 1},     // below: the minimum on leaving
        {"", "-", 0, "-", "-", 1},       // not a number: kept, and read as the minimum
        {"", "", 0, "", "", 1},
        {"", "+7", 0, "+7", "+7", 7},
        {"", "", Qt::Key_Up, "2", "2", 2}, // an empty field steps from its minimum
    };
    for (const Case& c : cases) {
        e->SetText(c.start);
        // Typed characters go in at the cursor, so it has to be at the end for 3 and 5 to make 35
        // and not 53.
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
        ev::type(edit, QString::fromLatin1(c.typed));
        if (c.key)
            ev::key(edit, c.key);
        EXPECT_EQ(e->Text(), c.shown) << c.start << " + " << c.typed;
        // The default reason is the Tab key, which counts as really leaving the field.
        ev::focusOut(edit);
        EXPECT_EQ(e->Text(), c.left) << c.start << " + " << c.typed;
        EXPECT_EQ(e->Value(), c.value) << c.start << " + " << c.typed;
    }
}

TEST_F(RxTest, SpinEditLeavesItsNumberAloneWhenTheWindowLosesTheFocus)
{
    auto* e = make<TRxSpinEdit>("RxSpinEdit7", 232, 158, 49, 21);
    e->SetMinValue(1);
    e->SetMaxValue(100);
    // SetText does not apply the range, so the field can hold 500 with a maximum of 100.
    e->SetText("500");
    // Switching to another window is not leaving the field, so a half-typed number must survive
    // it. Only a focus change within the window corrects it.
    ev::focusOut(e->Widget(), Qt::ActiveWindowFocusReason);
    EXPECT_EQ(e->Text(), "500");
    ev::focusOut(e->Widget(), Qt::MouseFocusReason);
    EXPECT_EQ(e->Text(), "100");
}

TEST_F(RxTest, SpinEditReportsEveryTextChangeOnce)
{
    auto* e = make<TRxSpinEdit>("RxSpinEdit1", 64, 192, 41, 21);
    e->SetMinValue(0);
    e->SetMaxValue(32);
    e->SetValue(2);
    int changes = 0;
    e->OnChange = [&](TComponent*) { ++changes; };
    auto* edit = static_cast<QLineEdit*>(e->Widget());

    e->SetValue(2);
    EXPECT_EQ(changes, 0) << "same text";
    // 2.4 rounds to 2, and the report follows the text, not the number passed in.
    e->SetValue(2.4);
    EXPECT_EQ(changes, 0) << "shows as the same text";
    e->SetValue(5);
    EXPECT_EQ(changes, 1);
    ev::key(edit, Qt::Key_Up);
    EXPECT_EQ(changes, 2);
    ev::type(edit, "1");
    EXPECT_EQ(changes, 3);
    ev::type(edit, "z");
    EXPECT_EQ(changes, 3) << "a refused character changes nothing";

    // The buttons step too, and hand the focus to the field.
    auto buttons = edit->findChildren<QToolButton*>();
    // The buttons are indexed below, so a wrong count must stop the test here.
    ASSERT_EQ(buttons.size(), 2);
    // A button that took the focus on a click would make the field lose it, and losing it corrects
    // the text.
    for (QToolButton* b : buttons)
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    e->SetValue(10);
    // The indexes rely on the order in which the field's children were made: up first, then down.
    buttons[0]->click();
    EXPECT_EQ(e->Text(), "11");
    buttons[1]->click();
    EXPECT_EQ(e->Text(), "10");
}

TEST_F(RxTest, ShadowLabelMakesRoomForItsShadow)
{
    // Both labels start 0 by 0 with the same caption, so their sizes come from the text and can
    // differ only by the shadow.
    auto* plain = make<TLabel>("Label1", 0, 0, 0, 0);
    auto* shadowed = make<TRxLabel>("RxLabel1", 0, 20, 0, 0);
    plain->SetCaption("for Windows 9x/Me");
    shadowed->SetCaption("for Windows 9x/Me");
    // Set after the caption, so the label has to measure itself again for the new shadow.
    shadowed->SetShadowSize(2);
    EXPECT_EQ(shadowed->Width(), plain->Width() + 2);
    EXPECT_EQ(shadowed->Height(), plain->Height() + 2);
}

} // namespace
