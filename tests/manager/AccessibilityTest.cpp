// What the Manager's window tells assistive technology, read through Qt's accessibility interfaces as
// the AT-SPI bridge reads them: names, values and descriptions; the Description box at the keyboard's
// focus; the keys that replace the mouse.
#include "ManagerFixture.h"
#include "manager/Descriptions.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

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
// no label can. The unit after a field ends its name; a list is named by its caption, not its item.
TEST_F(ManagerAccessibilityNames, EveryControlHasTheNameOfItsLabelOrOneItsPageGives)
{
    auto form = open();
    const struct {
        const char* control;
        const char* name;
    } cases[] = {
        {"RxSlider1", "Target Free RAM"},
        {"RxSlider2", "Minimum Free RAM"},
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
        {"RxSlider3", "Minimum Cache Size"},
        {"RxSlider4", "Maximum Cache Size"},
        {"RxSlider5", "Chunk Size"},
        {"ComboBox1", "Your system profile is"},
        {"RxSlider6", "Name Cache"},
        {"RxSlider7", "Directory Cache"},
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

} // namespace
