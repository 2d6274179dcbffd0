// What the Manager's window tells assistive technology, read through Qt's accessibility interfaces as
// the AT-SPI bridge reads them: names, values and descriptions; the Description box at the keyboard's
// focus; the keys that replace the mouse.
#include "ManagerFixture.h"
#include "manager/Descriptions.h"
#include "vcl/qt/Accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using manager_test::ManagerTest;

class ManagerAccessibilityNames : public ManagerTest {
  protected:
    static QAccessibleInterface* iface(QWidget* w)
    {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
        EXPECT_NE(i, nullptr);
        return i;
    }
    static std::string name(QWidget* w) { return iface(w)->text(QAccessible::Name).toStdString(); }
    // The last notice the window showed a screen reader (read out as a notification when it shows);
    // empty when it has shown none.
    static std::string notice(TForm1& form)
    {
        QAccessibleInterface* window = iface(form.Widget());
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            if (child && child->role() == QAccessible::Notification && !child->state().invisible)
                return child->text(QAccessible::Name).toStdString();
        }
        return {};
    }
    static std::string valueText(QWidget* w) { return iface(w)->text(QAccessible::Value).toStdString(); }
    static vcl::TControl* component(TForm1& form, const std::string& name)
    {
        for (int i = 0; i < form.ComponentCount(); ++i)
            if (form.Components(i)->Name == name)
                return dynamic_cast<vcl::TControl*>(form.Components(i));
        return nullptr;
    }

    // Shows the window with the keyboard's focus in it.
    std::unique_ptr<TForm1> openShown()
    {
        auto form = open();
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        form->Widget()->activateWindow();
        QCoreApplication::processEvents();
        return form;
    }
};

// Every control a user works with is named: by the label before it or above it, or by its page where
// no label can. The unit after a field, or of a slider's figure, ends its name (a reader speaks a
// slider's value as a bare number); a list is named by its caption, not its item.
TEST_F(ManagerAccessibilityNames, EveryControlHasTheNameOfItsLabelOrOneItsPageGives)
{
    auto form = open();
    const struct {
        const char* control;
        const char* name;
    } cases[] = {
        {"RxSlider1", "Target Free RAM (MB)"},
        {"RxSlider2", "Minimum Free RAM (MB)"},
        {"RxSpinEdit7", "Recover RAM if only the CPU usage below (%)"},
        {"RxSpinEdit1", "Free up (MB)"},
        {"RxSpinEdit2", "Free up every (minutes)"},
        {"RxSpinEdit3", "Pop up menu free ups, first (MB)"},
        {"RxSpinEdit4", "Pop up menu free ups, second (MB)"},
        {"RxSpinEdit5", "Pop up menu free ups, third (MB)"},
        {"CheckBox6", "Disable the CPU usage detection"},
        {"Button5", "Automatic"},
        {"Edit1", "Sound file"},
        {"SpeedButton1", "Choose the sound file"},
        {"RxSlider3", "Minimum Cache Size (kb)"},
        {"RxSlider4", "Maximum Cache Size (kb)"},
        {"RxSlider5", "Chunk Size (kb)"},
        {"ComboBox1", "Your system profile is"},
        {"RxSlider6", "Name Cache (entries)"},
        {"RxSlider7", "Directory Cache (entries)"},
        {"ComboBox2", "Typical Role of this Computer"},
        {"Button2", "Apply"},
        {"Button3", "Cancel"},
        {"Label2", "pelmora@example.org"},
        {"Label13", "https://pelmora.example.org/"},
        {"Label53", "Download/upgrade now! Free!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(name(widget(*form, c.control)), c.name) << c.control;

    // A list with an item chosen is still named by its caption; the item is its value.
    form->ComboBox1->SetItemIndex(2);
    EXPECT_EQ(name(widget(*form, "ComboBox1")), "Your system profile is");
    EXPECT_EQ(valueText(widget(*form, "ComboBox1")), "Power User");
    EXPECT_EQ(iface(widget(*form, "ComboBox1"))->role(), QAccessible::ComboBox);

    // The links are links; the label before a control is tied to it.
    EXPECT_EQ(iface(widget(*form, "Label2"))->role(), QAccessible::Link);
    EXPECT_EQ(widget<QLabel>(*form, "Target")->buddy(), widget(*form, "RxSlider1"));
    EXPECT_EQ(widget<QLabel>(*form, "Label49")->buddy(), widget(*form, "ComboBox1"));
}

// A slider announces the figure it stands for, not its position: the File Cache's positions are 512 or
// 8 entries each, the Disk Cache's a megabyte shown in kilobytes.
TEST_F(ManagerAccessibilityNames, SlidersAnnounceTheFiguresShownBesideThem)
{
    setMemory(8192, 4096);
    auto form = open();
    const struct {
        const char* control;
        int position;
        const char* text;
        double value;
    } cases[] = {
        {"RxSlider1", 6026, "6026 MB", 6026}, {"RxSlider2", 512, "512 MB", 512}, {"RxSlider3", 2, "2048 kb", 2048},
        {"RxSlider5", 16, "512 kb", 512},     {"RxSlider6", 2, "1024", 1024},    {"RxSlider7", 12, "96", 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        auto* slider = widget<QSlider>(*form, c.control);
        slider->setValue(c.position); // as the user's keys and drags set it
        EXPECT_EQ(valueText(slider), c.text);
        QAccessibleValueInterface* value = iface(slider)->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue().toDouble(), c.value);
    }
    // The range in the same figures: the target's whole memory, the name cache's 12 positions of 512.
    EXPECT_EQ(iface(widget(*form, "RxSlider1"))->valueInterface()->maximumValue().toDouble(), 8192);
    EXPECT_EQ(iface(widget(*form, "RxSlider6"))->valueInterface()->maximumValue().toDouble(), 12 * 512);
}

// Each described control carries its description for assistive technology, and shows it in the
// Description box when the keyboard's focus reaches it, exactly as the pointer over it does.
TEST_F(ManagerAccessibilityNames, TheDescriptionFollowsTheFocusAsItFollowsThePointer)
{
    auto form = openShown();
    const struct {
        int page;
        const char* control;
        int pair;
    } cases[] = {
        {0, "RxSlider1", 2},   {0, "RxSlider2", 3},   {0, "CheckBox6", 4},   {0, "RxSpinEdit7", 6},
        {0, "RxSpinEdit1", 7}, {0, "RxSpinEdit2", 7}, {0, "RxSpinEdit3", 8}, {0, "RxSpinEdit4", 8},
        {0, "RxSpinEdit5", 8}, {1, "CheckBox7", 9},   {1, "CheckBox2", 10},  {1, "CheckBox3", 11},
        {1, "CheckBox5", 12},  {1, "CheckBox1", 13},  {2, "RxSlider3", 14},  {2, "RxSlider4", 15},
        {2, "RxSlider5", 16},  {3, "RxSlider6", 17},  {3, "RxSlider7", 18},  {4, "CheckBox8", 19},
        {4, "CheckBox9", 20},  {4, "CheckBox10", 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // From a control without a description, on the page of the one to be reached.
        form->Button3->SetFocus();
        form->PageControl1->SetActivePageIndex(c.page);
        form->ShowDescription(0);
        QWidget* w = widget(*form, c.control);
        ASSERT_TRUE(w->isVisible());
        w->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(w->hasFocus());
        const descriptions::Pair& pair = descriptions::kPairs[c.pair];
        EXPECT_EQ(form->Label8->Caption(), pair.first);
        EXPECT_EQ(form->Label9->Caption(), pair.second);
        EXPECT_EQ(iface(w)->text(QAccessible::Description).toStdString(), descriptions::joined(c.pair));

        // The pointer shows the same pair.
        form->ShowDescription(0);
        auto* control = component(*form, c.control);
        ASSERT_NE(control, nullptr);
        control->OnMouseMove(control, 0, 1, 1);
        EXPECT_EQ(form->Label8->Caption(), pair.first);
        EXPECT_EQ(form->Label9->Caption(), pair.second);
    }

    // A control without a description leaves the lines as they are, at the focus as under the pointer.
    form->PageControl1->SetActivePageIndex(0);
    widget(*form, "RxSlider1")->setFocus(Qt::TabFocusReason);
    widget(*form, "Button5")->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Label8->Caption(), descriptions::kPairs[2].first);
    EXPECT_TRUE(iface(widget(*form, "Button5"))->text(QAccessible::Description).isEmpty());
    // A pair whose first line ends with a blank reads with one blank between the lines.
    EXPECT_EQ(descriptions::joined(11),
              "When enabled, Pelmora will show available RAM level in the tray icon. Note: this "
              "feature will take about 200 kb of memory.");
    EXPECT_EQ(descriptions::joined(17), "Use this slide bar to define the name cache size.");
}

// An empty line of the Description box has no name: Qt would name it after the box ("Description")
// and say the box labels it, which a reader speaks for every empty line it passes. A line with text
// is named by its text, whatever box it is in.
TEST_F(ManagerAccessibilityNames, EmptyDescriptionLinesAreNotNamedAfterTheirBox)
{
    auto form = openShown();
    const auto labelledBy = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->relations(QAccessible::Label).size();
    };
    QWidget* first = form->Label8->Widget();
    QWidget* second = form->Label9->Widget();

    form->ShowDescription(0);
    for (QWidget* line : {first, second}) {
        EXPECT_EQ(name(line), "");
        EXPECT_EQ(labelledBy(line), 0);
        EXPECT_EQ(iface(line)->role(), QAccessible::StaticText);
    }

    form->ShowDescription(17); // one line of text
    EXPECT_EQ(name(first), descriptions::kPairs[17].first);
    EXPECT_EQ(name(second), "");
    EXPECT_EQ(labelledBy(second), 0);

    form->ShowDescription(4);
    EXPECT_EQ(name(first), descriptions::kPairs[4].first);
    EXPECT_EQ(name(second), descriptions::kPairs[4].second);

    // A label that names a control still says so.
    QWidget* title = widget(*form, "Target");
    const auto named = iface(title)->relations(QAccessible::Labelled);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named.front().first->object(), widget(*form, "RxSlider1"));
}

// The sponsor's text, printed a line a label, reads as one text on its first line: a wrapped line
// goes on after a blank, a heading, a feature or a paragraph starts a line. The other lines are passed
// over (not shown, to a reader), so that a listener hears no sentence cut at the end of a printed line.
TEST_F(ManagerAccessibilityNames, TheSponsorsTextReadsAsOneText)
{
    auto form = openShown();
    form->PageControl1->SetActivePageIndex(5);
    QCoreApplication::processEvents();
    QWidget* first = form->SponsorLines[0]->Widget();
    ASSERT_TRUE(first->isVisible());
    EXPECT_EQ(name(first), "Your day on one page\n"
                           "- Notes, lists and reminders side by side, one click away in the notification area\n"
                           "- Finds any note as you type, even notes you wrote years ago\n"
                           "- Starts in a blink and leaves your memory to your programs\n"
                           "Remember everything, carry nothing.\n"
                           "Quorvia keeps what you need to remember in one place and reminds you of it at the "
                           "right time. Its notes are plain text files that any editor opens, and it is free "
                           "for use at home.");
    EXPECT_FALSE(iface(first)->state().invisible);
    for (int i = 1; i < 12; ++i) {
        SCOPED_TRACE(i);
        QWidget* line = form->SponsorLines[i]->Widget();
        EXPECT_TRUE(line->isVisible()) << "still printed";
        EXPECT_TRUE(iface(line)->state().invisible);
    }
    // The link after it is read on its own, and a label elsewhere is shown as ever.
    EXPECT_EQ(name(form->Label53->Widget()), "Download/upgrade now! Free!");
    EXPECT_FALSE(iface(form->Label53->Widget())->state().invisible);
}

// A live figure of the About page that changed while another page was up tells a reader so when the
// page comes back, which reads the figure of then rather than the one it kept; one that did not change
// tells nothing, nor does one that changed in sight (Qt tells of that itself).
TEST_F(ManagerAccessibilityNames, FiguresChangedOutOfSightAreToldWhenTheirPageShows)
{
    static std::vector<QObject*> named;
    named.clear();
    const auto previous = vcl::accessible::setObserver([](QAccessibleEvent* event) {
        if (event->type() == QAccessible::NameChanged)
            named.push_back(event->object());
    });
    struct Restore {
        vcl::accessible::Observer previous;
        ~Restore() { vcl::accessible::setObserver(previous); }
    } restore{previous};

    auto form = openShown();
    const int about = 6;
    form->PageControl1->SetActivePageIndex(about);
    QCoreApplication::processEvents();
    QWidget* free = widget(*form, "Label25");
    QWidget* total = widget(*form, "Label27"); // set each tick to the total of the start
    ASSERT_TRUE(free->isVisible());
    const std::string before = name(free);

    form->PageControl1->SetActivePageIndex(0);
    QCoreApplication::processEvents();
    ASSERT_FALSE(free->isVisible());
    machine.memory.figures.availPhys /= 2;
    form->Timer1->Tick();
    EXPECT_NE(name(free), before) << "the name reads the caption of now";
    EXPECT_TRUE(named.empty()) << "nothing told while out of sight";

    form->PageControl1->SetActivePageIndex(about);
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(named.begin(), named.end(), free), 1);
    EXPECT_EQ(std::count(named.begin(), named.end(), total), 0) << "unchanged";

    // Shown again without a change, or changed in sight: nothing more from the framework.
    named.clear();
    form->PageControl1->SetActivePageIndex(0);
    form->PageControl1->SetActivePageIndex(about);
    machine.memory.figures.availPhys /= 2;
    form->Timer1->Tick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(named.empty());
}

// The keys: Escape is Cancel, Alt with the underlined letter presses Apply, Cancel and the page's
// "Automatic" (their captions unchanged), Ctrl+Tab and Ctrl+Shift+Tab turn the page from any control,
// Tab reaches the folder button after the sound file's field, and the links open with Return or Space.
TEST_F(ManagerAccessibilityNames, EveryActionIsReachableFromTheKeyboard)
{
    auto form = openShown();
    EXPECT_EQ(form->Button2->Caption(), "Apply");
    EXPECT_EQ(form->Button3->Caption(), "Cancel");
    EXPECT_EQ(form->Button5->Caption(), "Automatic");
    EXPECT_EQ(widget<QPushButton>(*form, "Button2")->text(), "&Apply");
    EXPECT_EQ(widget<QPushButton>(*form, "Button3")->text(), "&Cancel");
    EXPECT_EQ(widget<QPushButton>(*form, "Button5")->text(), "A&utomatic");

    // Alt+U on the first page: "Automatic" fills the levels (a quarter of this 64 MB machine).
    putInteger("Target Fre RAM", 1);
    form->ReadData();
    QWidget* top = form->Widget();
    form->RxSlider1->SetFocus();
    QTest::keyClick(widget(*form, "RxSlider1"), Qt::Key_U, Qt::AltModifier);
    // An access key presses the button as a click does, shown pressed for a moment first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->RxSlider1->Value() == 16; }, 2000));

    // Ctrl+Tab from Apply, which lies outside the pages, then back with Ctrl+Shift+Tab from Cancel.
    auto* tabs = widget<QTabWidget>(*form, "PageControl1");
    form->Button2->SetFocus();
    QTest::keyClick(widget(*form, "Button2"), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    form->Button3->SetFocus();
    QTest::keyClick(widget(*form, "Button3"), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);
    QTest::keyClick(widget(*form, "Button3"), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tabs->currentIndex(), 6) << "from the first page back to the last";
    QTest::keyClick(widget(*form, "Button3"), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);

    // Tab from the sound file's field reaches the folder button.
    tabs->setCurrentIndex(1);
    form->CheckBox1->SetChecked(true);
    QWidget* edit = widget(*form, "Edit1");
    QWidget* folder = widget(*form, "SpeedButton1");
    EXPECT_EQ(edit->nextInFocusChain(), folder);
    EXPECT_TRUE(folder->focusPolicy() & Qt::TabFocus);

    // Return and Space on a focused link open it, once each.
    tabs->setCurrentIndex(6);
    int opened = 0;
    form->Label2->OnClick = [&](vcl::TComponent*) { ++opened; };
    QWidget* link = widget(*form, "Label2");
    link->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(link->hasFocus());
    QTest::keyClick(link, Qt::Key_Return);
    QTest::keyClick(link, Qt::Key_Space);
    EXPECT_EQ(opened, 2);

    // Escape anywhere is Cancel: the window closes.
    ASSERT_TRUE(top->isVisible());
    QTest::keyClick(link, Qt::Key_Escape);
    EXPECT_FALSE(top->isVisible());
}

// Escape on an open list closes the list, and only the list: the window stays with its changes. On the
// closed list Escape is Cancel again.
TEST_F(ManagerAccessibilityNames, EscapeOnAnOpenListClosesOnlyTheList)
{
    auto form = openShown();
    for (const char* name : {"ComboBox1", "ComboBox2"}) {
        SCOPED_TRACE(name);
        form->PageControl1->SetActivePageIndex(std::string(name) == "ComboBox1" ? 2 : 3);
        form->CheckBox5->SetChecked(true); // an unapplied change, which Cancel would drop
        auto* combo = widget<QComboBox>(*form, name);
        combo->setFocus(Qt::TabFocusReason);
        const int item = combo->currentIndex();
        QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, 2000)) << "the list did not open";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !combo->view()->isVisible(); }, 2000)) << "the list stays open";
        EXPECT_TRUE(form->Widget()->isVisible()) << "Escape on the open list closed the window";
        EXPECT_EQ(combo->currentIndex(), item);
        EXPECT_TRUE(form->Button2->Enabled());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form->Widget()->isVisible()) << "Escape on the closed list is Cancel";
}

// A list reads its item as its text (what a reader takes for a list's value), in one run; an item
// chosen with the list closed is announced, one chosen by the program is not.
TEST_F(ManagerAccessibilityNames, AListSaysItsItemAndAnnouncesAChoiceMadeWhileClosed)
{
    auto form = openShown();
    form->PageControl1->SetActivePageIndex(2);
    QWidget* combo = widget(*form, "ComboBox1");
    combo->setFocus(Qt::TabFocusReason);
    QAccessibleTextInterface* text = iface(combo)->textInterface();
    ASSERT_NE(text, nullptr);
    const auto shown = [&] { return text->text(0, text->characterCount()).toStdString(); };
    EXPECT_EQ(shown(), "User Defined");

    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(form->ComboBox1->ItemIndex(), 1);
    EXPECT_EQ(shown(), "Standard System");
    EXPECT_EQ(name(combo), "Your system profile is");
    EXPECT_EQ(notice(*form), "Standard System");
    int start = -1, end = -1;
    EXPECT_TRUE(text->attributes(4, &start, &end).isEmpty());
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 15);

    form->ComboBox1->SetItemIndex(3);
    EXPECT_EQ(shown(), "Multimedia");
    EXPECT_EQ(notice(*form), "Standard System");
}

// The number fields are spin buttons whose value is the figure shown, within their range, and whose
// text reads whole (Qt's own runs of attributes had a reader cut "6026" to "602"). The sound file's
// path reads whole and once: its tooltip is no description.
TEST_F(ManagerAccessibilityNames, NumberFieldsAreSpinButtonsThatSayTheWholeFigure)
{
    setMemory(24576, 8192);
    auto form = openShown();
    QWidget* field = widget(*form, "RxSpinEdit3");
    QAccessibleInterface* i = iface(field);
    EXPECT_EQ(i->role(), QAccessible::SpinBox);
    QAccessibleValueInterface* value = i->valueInterface();
    QAccessibleTextInterface* text = i->textInterface();
    ASSERT_NE(value, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), 1);
    EXPECT_EQ(value->maximumValue().toDouble(), 24576);
    EXPECT_EQ(value->minimumStepSize().toDouble(), 1);
    const struct {
        const char* typed;
        double value;
    } cases[] = {{"6026", 6026}, {"90", 90}, {"2", 2}, {"", 1}, {"-", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        form->RxSpinEdit3->SetText(c.typed);
        EXPECT_EQ(value->currentValue().toDouble(), c.value);
        EXPECT_EQ(text->text(0, text->characterCount()).toStdString(), c.typed);
        int start = -1, end = -1;
        EXPECT_TRUE(text->attributes(1, &start, &end).isEmpty());
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, static_cast<int>(std::string(c.typed).size()));
    }

    form->RxSpinEdit3->SetValue(6026);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(value->currentValue().toDouble(), 6027);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(value->currentValue().toDouble(), 602);

    const std::string path = "Z:\\home\\listener\\a folder with a long name\\sounds\\ding.wav";
    form->Edit1->SetText(path);
    QWidget* edit = widget(*form, "Edit1");
    QAccessibleInterface* sound = iface(edit);
    EXPECT_EQ(sound->role(), QAccessible::EditableText);
    EXPECT_EQ(edit->toolTip().toStdString(), path);
    EXPECT_TRUE(sound->text(QAccessible::Description).isEmpty());
    QAccessibleTextInterface* soundText = sound->textInterface();
    ASSERT_NE(soundText, nullptr);
    EXPECT_EQ(soundText->text(0, soundText->characterCount()).toStdString(), path);
    int start = -1, end = -1;
    soundText->attributes(20, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, static_cast<int>(path.size()));
}

// A reader names a labelled control by its label: the labels of a field or slider with a unit say it.
// Each page is a property page named by its caption, inside a stack that says nothing; Ctrl+Tab from
// Apply or Cancel brings the focus onto the new page's first control, as it does from a page.
TEST_F(ManagerAccessibilityNames, PagesAreNamedAndCtrlTabComesOntoThem)
{
    auto form = openShown();
    const std::pair<const char*, const char*> labels[] = {
        {"CPUFree", "Recover RAM if only the CPU usage below (%)"},
        {"Target", "Target Free RAM (MB)"},
        {"Label3", "Minimum Cache Size (kb)"},
        {"Label55", "Name Cache (entries)"},
    };
    for (const auto& [label, text] : labels)
        EXPECT_EQ(name(widget(*form, label)), text) << label;

    const std::pair<const char*, const char*> pages[] = {
        {"TabSheet1", "Pelmora"},    {"TabSheet2", "Options"},     {"TabSheet4", "Disk Cache"},
        {"TabSheet7", "File Cache"}, {"TabSheet8", "Tweak"},       {"TabSheet5", "Quorvia 2.1"},
        {"TabSheet3", "About"},
    };
    for (const auto& [sheet, caption] : pages) {
        SCOPED_TRACE(sheet);
        EXPECT_EQ(iface(widget(*form, sheet))->role(), QAccessible::PropertyPage);
        EXPECT_EQ(name(widget(*form, sheet)), caption);
    }
    auto* tabs = widget<QTabWidget>(*form, "PageControl1");
    EXPECT_EQ(iface(tabs->findChild<QStackedWidget*>())->role(), QAccessible::Client);

    form->CheckBox5->SetChecked(true); // Apply takes the focus only when there is something to apply
    const struct {
        const char* from;
        int fromPage;
        bool back;
        int page;
        const char* to;
    } turns[] = {
        {"Button2", 0, false, 1, "CheckBox2"},     // from Apply
        {"Button3", 1, true, 0, "RxSpinEdit1"},    // from Cancel, back: the first page starts at "Free up"
        {"RxSlider3", 2, false, 3, "RxSlider6"},   // from a page
        {"Button3", 3, false, 4, "CheckBox8"},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.from);
        tabs->setCurrentIndex(t.fromPage);
        QWidget* from = widget(*form, t.from);
        from->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(from->hasFocus());
        if (t.back)
            QTest::keyClick(from, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        else
            QTest::keyClick(from, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(tabs->currentIndex(), t.page);
        EXPECT_EQ(QApplication::focusWidget(), widget(*form, t.to));
    }
    // From the tabs the focus stays on the tabs, which say the page.
    QWidget* bar = tabs->tabBar();
    bar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 5);
    EXPECT_EQ(QApplication::focusWidget(), bar);
}

// Apply, pressed with Space or Alt+A, disables itself: the focus goes back to the control the user
// came from (not on to Cancel) and the listener hears that the settings were applied.
TEST_F(ManagerAccessibilityNames, ApplyKeepsTheFocusWhereTheUserWasAndSaysSo)
{
    auto form = openShown();
    QWidget* slider = widget(*form, "RxSlider1");
    QWidget* apply = widget(*form, "Button2");

    slider->setFocus(Qt::TabFocusReason);
    QTest::keyClick(slider, Qt::Key_Right);
    ASSERT_TRUE(form->Button2->Enabled());
    apply->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(notice(*form), "");
    QTest::keyClick(apply, Qt::Key_Space);
    EXPECT_EQ(integer("Update"), 1);
    EXPECT_FALSE(form->Button2->Enabled());
    EXPECT_EQ(QApplication::focusWidget(), slider);
    EXPECT_EQ(notice(*form), "Settings applied.");

    // Alt+A from a field: the access key takes the focus to Apply, which hands it back.
    putInteger("Update", 0);
    QWidget* field = widget(*form, "RxSpinEdit2");
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return integer("Update") == 1; }, 2000));
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(notice(*form), "Settings applied.");
}

// "Automatic" changes values away from the focus, and the file chooser closes onto the folder button:
// what they set is read back.
TEST_F(ManagerAccessibilityNames, WhatAutomaticAndTheChooserSetIsReadBack)
{
    auto form = openShown();
    const std::pair<const char*, const char*> buttons[] = {
        {"Button5", "Target Free RAM 16 MB, Minimum Free RAM 4 MB, free up 2 MB every 3 minutes, CPU usage "
                    "below 90 %, pop up menu free ups 16, 8 and 4 MB."},
        {"Button4", "Power User: minimum cache size 4096 kb, maximum cache size 12288 kb, chunk size 1024 kb."},
        {"Button6", "Network Server: name cache 2729 entries, directory cache 64 entries."},
    };
    for (const auto& [button, heard] : buttons) {
        SCOPED_TRACE(button);
        widget<QPushButton>(*form, button)->click();
        EXPECT_EQ(notice(*form), heard);
    }

    const std::string sound = (std::filesystem::temp_directory_path() / "ding.wav").string();
    machine.dialogs.nextFiles.push_back(sound);
    form->CheckBox1->SetChecked(true);
    form->SpeedButton1->Click();
    ASSERT_FALSE(form->SoundFile.empty());
    EXPECT_EQ(notice(*form), "Sound file " + form->SoundFile);
}

// The sliders take Up and Down as Right and Left, and PageUp and PageDown by a page: a fifth of the
// range in whole steps (Target on a 24 GB machine: 4910 MB; the chunk's 0..128: 20; the name cache's
// 0..12 in steps of 2: one step).
TEST_F(ManagerAccessibilityNames, SlidersMoveByALineAndByAPage)
{
    setMemory(24576, 8192);
    auto form = openShown();
    const struct {
        const char* slider;
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {"RxSlider1", 6026, Qt::Key_Up, 6040},       {"RxSlider1", 6026, Qt::Key_Down, 6020},
        {"RxSlider1", 6026, Qt::Key_PageUp, 10940},  {"RxSlider1", 6026, Qt::Key_PageDown, 1120},
        {"RxSlider1", 3000, Qt::Key_PageDown, 0},    {"RxSlider1", 22000, Qt::Key_PageUp, 24576},
        {"RxSlider5", 16, Qt::Key_PageUp, 40},       {"RxSlider5", 16, Qt::Key_PageDown, 0},
        {"RxSlider6", 3, Qt::Key_PageUp, 6},         {"RxSlider6", 3, Qt::Key_Up, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.slider) + " " + std::to_string(c.from) + " key " + std::to_string(c.key));
        auto* slider = widget<QSlider>(*form, c.slider);
        slider->setValue(c.from);
        QTest::keyClick(slider, c.key);
        EXPECT_EQ(slider->value(), c.to);
    }
}

} // namespace
