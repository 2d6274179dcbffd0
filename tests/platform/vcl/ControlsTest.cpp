// The standard controls: which changes report themselves, names, places, the tab order, mouse moves,
// the page control, the speed button's disabled picture and the timer.
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include "GuiApplication.h"
#include "TestMachine.h"
#include "platform/vcl/WidgetEvents.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vcl;
namespace ev = widget_events;

namespace {

// An outlined 4 x 4 square: dark edge, light middle.
const char* const kSquare[] = {
    "4 4 3 1", "  c None", ". c #000000", "y c #FFFF00", "....", ".yy.", ".yy.", "....",
};

// Drives the controls from two sides, through their own setters as a program does and through the
// Qt widget behind them as the user does, and records which of the two runs the event handlers.
// The tests build their controls with make on a fresh form and then compare the control's state
// with the widget's. The machine is declared before the form, so the form is destroyed while the
// machine still exists.
class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Qt allows no widget before its application object exists, so this has to come before the
        // form.
        testing_machine::ensureGuiApplication();
        form = std::make_unique<TForm>(nullptr, "TControlsTestForm");
        form->SetBounds(0, 0, 400, 300);
    }

    template <class T>
    T* make(const char* name, TWinControl* parent, int left = 0, int top = 0, int width = 50, int height = 20)
    {
        // The form is the owner whatever the parent is, so the tests keep plain pointers and never
        // delete what make returns.
        auto* c = new T(form.get());
        c->SetName(name);
        // Name and bounds are given before the parent, so both have to survive SetParent.
        c->SetBounds(left, top, width, height);
        c->SetParent(parent);
        return c;
    }

    testing_machine::TestMachine machine;
    std::unique_ptr<TForm> form;
};

TEST_F(ControlsTest, NamesAndPlacesAreTheDesignersOnTheirParent)
{
    // The box reaches from 296 down to 361, past the form's height of 300, and must keep its
    // bounds without being cut to fit.
    auto* box = make<TGroupBox>("GroupBox5", form.get(), 20, 296, 365, 65);
    auto* label = make<TLabel>("Label8", box, 16, 24, 0, 0);
    label->SetCaption("Two words");

    // findChild matches the widget's object name, so SetName has to reach the widget. It searches
    // through nested children, which is why the label is found from the form although it sits in
    // the box.
    EXPECT_EQ(form->Widget()->findChild<QGroupBox*>("GroupBox5"), box->Widget());
    EXPECT_EQ(form->Widget()->findChild<QLabel*>("Label8"), label->Widget());
    EXPECT_EQ(box->Widget()->geometry(), QRect(20, 296, 365, 65));
    EXPECT_EQ(label->Widget()->parentWidget(), box->Widget());
    // Counted from the box's corner, not from the form's.
    EXPECT_EQ(label->Widget()->pos(), QPoint(16, 24));
    // A label takes the size of its caption, trailing blanks included.
    const int plain = label->Width();
    EXPECT_GT(plain, 0);
    label->SetCaption("Two words   ");
    EXPECT_GT(label->Width(), plain);
    // With auto size off the bounds given next must hold; otherwise the one-letter caption would
    // shrink the label from its 300 pixels.
    label->SetAutoSize(false);
    label->SetBounds(16, 24, 300, 13);
    label->SetCaption("x");
    EXPECT_EQ(label->Width(), 300);
}

TEST_F(ControlsTest, CheckBoxReportsEveryChangeOfState)
{
    auto* box = make<TCheckBox>("CheckBox6", form.get());
    std::vector<bool> seen;
    // The handler reads the state back from the sender, so the recorded values also show that
    // Checked is already the new one when OnClick runs.
    box->OnClick = [&](TComponent* sender) { seen.push_back(static_cast<TCheckBox*>(sender)->Checked()); };

    box->SetChecked(true);                           // the program
    box->SetChecked(true);                           // no change: nothing
    // A click toggles: the box goes from true to false here, which is why the SetChecked(false)
    // below changes nothing, and the last click gives the final true.
    static_cast<QCheckBox*>(box->Widget())->click(); // the user
    box->SetChecked(false);                          // already clear: nothing
    static_cast<QCheckBox*>(box->Widget())->click();
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

TEST_F(ControlsTest, CheckBoxWidensToShowItsCaption)
{
    auto* box = make<TCheckBox>("CheckBox7", form.get(), 16, 24, 20, 17);
    // The caption needs more than the 20 pixels given. Only the width may grow to the widget's
    // size hint; the height stays at 17.
    box->SetCaption("Always Appear on the Top");
    EXPECT_GE(box->Width(), box->Widget()->sizeHint().width());
    EXPECT_EQ(box->Height(), 17);
}

TEST_F(ControlsTest, ComboBoxReportsOnlyTheUsersChoice)
{
    auto* combo = make<TComboBox>("ComboBox1", form.get());
    combo->SetItems({"User Defined", "Standard System", "Power User"});
    int changes = 0;
    combo->OnChange = [&](TComponent*) { ++changes; };

    // Filling the list chooses nothing, whereas a bare QComboBox moves to its first item when
    // items are added.
    EXPECT_EQ(combo->ItemIndex(), -1);
    combo->SetItemIndex(2);
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), "Power User");
    EXPECT_EQ(changes, 0);
    auto* q = static_cast<QComboBox*>(combo->Widget());
    // Setting the index in Qt does not send activated, so a pick by the user is played in two
    // steps. The count is 1 after both, so the move of the index was not reported on its own.
    q->setCurrentIndex(1);
    emit q->activated(1); // what the list sends when the user picks
    EXPECT_EQ(changes, 1);
    emit q->activated(1); // the same item again is a choice too
    EXPECT_EQ(changes, 2);
}

TEST_F(ControlsTest, ButtonClickRunsUnderTheGuardAndClickPropagates)
{
    auto* button = make<TButton>("Button2", form.get());
    button->OnClick = [](TComponent*) { throw std::runtime_error("Failed to set data for 'FreeTime'"); };

    // Qt does not support exceptions passing through its event handling, so an error thrown under
    // a user's click has to be caught on the way and turned into one error box.
    static_cast<QPushButton*>(button->Widget())->click(); // the user: the error box shows it
    ASSERT_EQ(machine.dialogs.errors(), std::vector<std::string>{"Failed to set data for 'FreeTime'"});
    EXPECT_THROW(button->Click(), std::runtime_error); // the program: it reaches the caller
}

TEST_F(ControlsTest, EditReportsEveryTextChange)
{
    auto* edit = make<TEdit>("Edit1", form.get());
    // Read-only stops typing, not the program: SetText still changes the text and reports it. The
    // second call brings an equal text, so the count stays at 1.
    edit->SetReadOnly(true);
    int changes = 0;
    edit->OnChange = [&](TComponent*) { ++changes; };
    edit->SetText("Z:\\a\\very\\long\\path\\to\\confirmation.wav");
    edit->SetText("Z:\\a\\very\\long\\path\\to\\confirmation.wav");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(edit->ReadOnly());
}

// A read-only edit shows a path too long for it cut in the middle, drive and file name in sight; the
// text, what a program reads back and saves, stays whole, and so does the tooltip.
TEST_F(ControlsTest, ReadOnlyEditCutsALongPathInTheMiddleOnlyOnTheScreen)
{
    auto* edit = make<TEdit>("Edit1", form.get(), 34, 144, 231, 21);
    edit->SetReadOnly(true);
    form->Show();
    const std::string longPath =
        "Z:\\home\\somebody\\a folder with a long name\\and another one below it\\sounds\\confirmation.wav";
    edit->SetText(longPath);

    EXPECT_EQ(edit->Text(), longPath);
    EXPECT_EQ(edit->Widget()->toolTip().toStdString(), longPath);
    const QString shown = QString::fromStdString(edit->DisplayedText());
    EXPECT_TRUE(shown.startsWith("Z:\\home")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("confirmation.wav")) << shown.toStdString();
    // U+2026 is the ellipsis as a single character; three full stops would not pass.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // The cut text is measured in the widget's own font and may not be wider than the edit's 231
    // pixels.
    EXPECT_LE(edit->Widget()->fontMetrics().horizontalAdvance(shown), 231);
    // Drawn through the cut text: the box's inside holds the text's dark pixels, not only its paper.
    const QImage drawn = edit->Widget()->grab().toImage();
    int ink = 0;
    // Four pixels are left out on every side so that a dark frame does not count as ink.
    for (int y = 4; y < drawn.height() - 4; ++y)
        for (int x = 4; x < drawn.width() - 4; ++x)
            if (qGray(drawn.pixel(x, y)) < 128)
                ++ink;
    EXPECT_GT(ink, 100) << "the cut text is not drawn";

    edit->SetText("C:\\ding.wav");
    EXPECT_EQ(edit->DisplayedText(), "C:\\ding.wav") << "a text that fits shows whole";
    // The same long path again, still too wide for the box, so that only the read-only flag can
    // make the difference.
    edit->SetReadOnly(false);
    edit->SetText(longPath);
    EXPECT_EQ(edit->DisplayedText(), longPath) << "an edit the user types into shows its text as it is";
}

TEST_F(ControlsTest, PageControlReportsOnlyTheUsersChangeOfTab)
{
    auto* pages = make<TPageControl>("PageControl1", form.get(), 0, 0, 400, 300);
    std::vector<TTabSheet*> sheets;
    for (const char* caption : {"Pelmora", "Options", "About"}) {
        auto* sheet = new TTabSheet(form.get());
        sheet->SetCaption(caption);
        // Pages are numbered in the order they join the control, so About becomes page 2.
        sheet->SetPageControl(pages);
        sheets.push_back(sheet);
    }
    int changes = 0;
    // Attached after the sheets are in, so a change of the current tab while they were being added
    // is not counted.
    pages->OnChange = [&](TComponent*) { ++changes; };
    auto* tabs = static_cast<QTabWidget*>(pages->Widget());

    ASSERT_EQ(pages->PageCount(), 3);
    EXPECT_EQ(tabs->tabText(1), "Options");
    EXPECT_EQ(sheets[2]->PageIndex(), 2);
    pages->SetActivePageIndex(2);
    EXPECT_EQ(pages->ActivePage(), sheets[2]);
    EXPECT_EQ(changes, 0) << "the program's choice";
    tabs->setCurrentIndex(1); // as a click on the tab does
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    EXPECT_EQ(changes, 1);
    // When its current page goes, QTabWidget moves to another one and signals that just as it does
    // for a click. The control has to tell the two apart, or the count would become 2.
    delete sheets[1]; // the shown page goes: not the user's change
    EXPECT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(ControlsTest, MouseMovesStayWithTheControlUnderThePointer)
{
    auto* pages = make<TPageControl>("PageControl1", form.get(), 0, 0, 400, 300);
    auto* sheet = new TTabSheet(form.get());
    sheet->SetName("TabSheet1");
    sheet->SetPageControl(pages);
    auto* label = make<TLabel>("Target", sheet, 16, 32, 0, 0);
    label->SetCaption("Target Free RAM    :");
    auto* quiet = make<TButton>("Button5", sheet, 148, 200, 75, 25);
    (void)quiet;

    std::vector<std::string> seen;
    auto record = [&](TComponent* sender, TShiftState, int x, int y) {
        // The position is in the sender's own coordinates: the label at 16,32 reports 3,4 and not
        // the sheet's 19,36.
        seen.push_back(sender->Name + "@" + std::to_string(x) + "," + std::to_string(y));
    };
    sheet->OnMouseMove = record;
    label->OnMouseMove = record;

    ev::mouse(label->Widget(), QEvent::MouseMove, QPoint(3, 4));
    // Qt offers an ignored mouse event to the parent widget. If the button let this one through,
    // the sheet would add a third entry, at 153,205.
    ev::mouse(quiet->Widget(), QEvent::MouseMove, QPoint(5, 5)); // no handler, and the page hears nothing
    ev::mouse(sheet->Widget(), QEvent::MouseMove, QPoint(115, 33));
    EXPECT_EQ(seen, (std::vector<std::string>{"Target@3,4", "TabSheet1@115,33"}));
}

// Labels lie beneath the windowed controls and, among themselves, in the order they were made: where a
// short label sits on a long one, the pointer over the short one finds it.
TEST_F(ControlsTest, LabelsStackInTheirOrderBeneathWindowedControls)
{
    auto* panel = make<TGroupBox>("GroupBox1", form.get(), 0, 0, 400, 300);
    auto* early = make<TLabel>("Early", panel, 10, 10, 0, 0);
    early->SetCaption("a label made before any windowed control");
    auto* button = make<TButton>("Button1", panel, 60, 5, 40, 30);
    auto* title = make<TLabel>("CPUFree", panel, 10, 60, 0, 0);
    title->SetCaption("Recover RAM if only the CPU usage below");
    title->SetAutoSize(false);
    // At 280 wide the label covers x 10 to 289 and so runs under Label23, which starts at 250 in
    // the same row.
    title->SetBounds(10, 60, 280, 13);
    auto* percent = make<TLabel>("Label23", panel, 250, 60, 0, 0);
    percent->SetCaption("% ");
    auto* late = make<TLabel>("Late", panel, 70, 10, 0, 0);
    late->SetCaption("under the button");

    QWidget* client = panel->Widget();
    // childAt answers with the topmost child at a point, so it tests the stacking itself and not
    // only the positions.
    auto at = [&](QPoint p) { return client->childAt(p); };
    EXPECT_EQ(at(percent->Widget()->geometry().center()), percent->Widget());
    EXPECT_EQ(at(QPoint(20, 66)), title->Widget());
    // The button covers 60 to 99 across and 5 to 34 down. The point 75,15 lies in it and right of
    // the late label's start at 70; 65,15 lies left of that label, over the long caption that
    // starts at 10.
    EXPECT_EQ(at(QPoint(75, 15)), button->Widget()) << "a later label stays beneath an earlier button";
    EXPECT_EQ(at(QPoint(65, 15)), button->Widget()) << "and an earlier label beneath it too";
    EXPECT_EQ(at(QPoint(12, 15)), early->Widget());
}

TEST_F(ControlsTest, TabOrderFollowsTheNumbersDepthFirst)
{
    auto* pages = make<TPageControl>("PageControl1", form.get(), 0, 0, 400, 250);
    auto* sheet = new TTabSheet(form.get());
    sheet->SetPageControl(pages);
    auto* apply = make<TButton>("Button2", form.get(), 232, 260, 75, 25);
    auto* cancel = make<TButton>("Button3", form.get(), 312, 260, 75, 25);
    // Made in the opposite order to their tab numbers, and after the form's buttons, so the order
    // of creation alone would give a wrong chain.
    auto* second = make<TCheckBox>("CheckBox3", sheet, 16, 72);
    auto* first = make<TCheckBox>("CheckBox2", sheet, 16, 48);
    pages->SetTabOrder(0);
    apply->SetTabOrder(1);
    cancel->SetTabOrder(2);
    first->SetTabOrder(0);
    second->SetTabOrder(1);
    // Called once the numbers are set. They count among siblings: the sheet's boxes start again at
    // 0, and both come before the form's number 1, since the page control they sit in is number 0.
    form->ApplyTabOrder();

    // The widgets Tab visits, in the order it visits them (as Qt's own Tab handling filters the chain).
    auto* tabBar = static_cast<QTabWidget*>(pages->Widget())->tabBar();
    // Qt's focus chain is a ring that also holds widgets Tab skips, hence the filter. With fewer
    // than five that qualify, the walk would come round to the tab bar again and the comparison
    // would fail. isVisibleTo is used because the form itself is never shown here.
    std::vector<QWidget*> chain;
    for (QWidget* w = tabBar; chain.size() < 5; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(form->Widget()))
            chain.push_back(w);
    EXPECT_EQ(chain, (std::vector<QWidget*>{tabBar, first->Widget(), second->Widget(), apply->Widget(),
                                            cancel->Widget()}));
}

TEST_F(ControlsTest, SpeedButtonNeverTakesTheFocusAndGreysToAnOutline)
{
    auto* button = make<TSpeedButton>("SpeedButton1", form.get(), 266, 144, 23, 22);
    button->SetGlyphXpm(kSquare);
    int clicks = 0;
    button->OnClick = [&](TComponent*) { ++clicks; };
    auto* q = static_cast<QToolButton*>(button->Widget());

    EXPECT_EQ(q->focusPolicy(), Qt::NoFocus);
    q->click();
    EXPECT_EQ(clicks, 1);

    // The 4 x 4 size asked for is the glyph's own, so nothing is scaled and single pixels can be
    // compared.
    const QImage normal = q->icon().pixmap(QSize(4, 4), QIcon::Normal).toImage();
    const QImage grey = q->icon().pixmap(QSize(4, 4), QIcon::Disabled).toImage();
    EXPECT_EQ(normal.pixel(1, 1), qRgb(255, 255, 0));
    EXPECT_EQ(grey.pixel(0, 0), qRgb(128, 128, 128)) << "the dark edge turns grey";
    EXPECT_EQ(grey.pixel(1, 1), qRgb(255, 255, 255)) << "its white shade falls one pixel in";
    // Neither 2,2 nor 1,1, the pixel whose shade would fall on it, is dark, so nothing is drawn
    // there.
    EXPECT_EQ(qAlpha(grey.pixel(2, 2)), 0) << "the light middle vanishes";

    button->SetEnabled(false);
    EXPECT_FALSE(q->isEnabled());
    EXPECT_FALSE(button->Enabled());
}

TEST_F(ControlsTest, TimerSwitchesAndTicksUnderTheGuard)
{
    TTimer timer(form.get());
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    // The interval is changed while the timer is off, and that must not switch it on again.
    timer.SetEnabled(false);
    timer.SetInterval(800);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 800u);

    int ticks = 0;
    timer.OnTimer = [&](TComponent* sender) {
        EXPECT_EQ(sender, &timer);
        ++ticks;
    };
    // Ticked by hand while switched off: the test needs no waiting, no tick of the clock can add
    // to the count, and Tick runs the handler whatever Enabled says.
    timer.Tick();
    EXPECT_EQ(ticks, 1);
}

TEST_F(ControlsTest, ProgressBarKeepsItsPositionInRange)
{
    auto* bar = make<TProgressBar>("ProgressBar2", form.get(), 16, 248, 364, 16);
    bar->SetPosition(50);
    EXPECT_EQ(bar->Position(), 50);
    // 130 is cut to the upper end of the range, 100; refusing the call would have left 50.
    bar->SetPosition(130);
    EXPECT_EQ(bar->Position(), 100);
}

} // namespace
