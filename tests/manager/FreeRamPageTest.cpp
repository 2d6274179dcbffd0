// The "Pelmora" page: what odd stored values load as, "Automatic" for several machines, the greyed
// processor row and the entry fields' reading on Apply.
#include "ManagerFixture.h"

#include "platform/vcl/WidgetEvents.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace manager_test;
namespace ev = widget_events;

namespace {

// Out-of-range values are pulled to the nearest limit, 150 to 100 and 0 to 1, and halves go to the
// even neighbour, so 2.5 loads as 2 and 3.5 as 4.
TEST_F(ManagerTest, OddStoredValuesLoadIntoRangeAndApplyWritesWhatIsShown)
{
    putFloat("FreeCPU", 150);
    putFloat("FreeTime", 0);
    putFloat("FreeValue1", 2.5);
    putFloat("Menu1", 3.5);
    putInteger("Target Fre RAM", 200);     // above the 64 MB machine
    putInteger("Minimum Free RAM", 70000); // its low 16 bits are 4464, still above
    auto form = open();

    EXPECT_EQ(form->RxSpinEdit7->Text(), "100");
    EXPECT_EQ(form->RxSpinEdit2->Text(), "1");
    EXPECT_EQ(form->RxSpinEdit1->Text(), "2");
    EXPECT_EQ(form->RxSpinEdit3->Text(), "4");
    EXPECT_EQ(form->RxSlider1->Value(), 64);
    EXPECT_EQ(widget<QLabel>(*form, "Label18")->text(), "64 MB") << "the label follows the slider";
    EXPECT_EQ(form->RxSlider2->Value(), 64);
    EXPECT_EQ(widget<QLabel>(*form, "Label31")->text(), "64 MB");
    EXPECT_FALSE(form->Button2->Enabled()) << "loading is not a change";

    // Click() runs the save even though Button2 is disabled; a click on the Qt widget would do
    // nothing here. The corrected values therefore reach the registry without any edit.
    form->Button2->Click();
    EXPECT_EQ(floating("FreeCPU"), 100.0);
    EXPECT_EQ(floating("FreeTime"), 1.0);
    EXPECT_EQ(floating("FreeValue1"), 2.0);
    EXPECT_EQ(floating("Menu1"), 4.0);
    EXPECT_EQ(integer("Target Fre RAM"), 64);
    EXPECT_EQ(integer("Minimum Free RAM"), 64);
}

TEST_F(ManagerTest, AutomaticFillsTheDefaultsOfTheMachine)
{
    struct Case {
        std::uint64_t totalMb;
        int target, minimum;
        const char *menu1, *menu2, *menu3;
    };
    // The target is a quarter of the memory and the minimum a sixteenth, both rounded down; the
    // menu sizes are a quarter, an eighth and a sixteenth. For 15 MB that gives 3, 0 and 3, 1, 0,
    // and the last is raised to 1. The minimum slider does accept 0.
    const Case cases[] = {
        {64, 16, 4, "16", "8", "4"},
        {96, 24, 6, "24", "12", "6"},
        {15, 3, 0, "3", "1", "1"}, // 15 / 16 = 0 is below the field's minimum of 1
    };
    for (const Case& c : cases) {
        setMemory(c.totalMb, 1);
        // Stored values unlike the defaults, so that "Automatic" changes every control.
        putInteger("Target Fre RAM", 1);
        putInteger("Minimum Free RAM", 1);
        for (const char* name : {"FreeValue1", "FreeTime", "FreeCPU", "Menu1", "Menu2", "Menu3"})
            putFloat(name, 7);
        auto form = open();
        // Makes sure that the enabled button seen later comes from "Automatic" and not from the
        // load.
        ASSERT_FALSE(form->Button2->Enabled());

        widget<QPushButton>(*form, "Button5")->click();

        EXPECT_EQ(form->RxSlider1->Value(), c.target) << c.totalMb;
        EXPECT_EQ(form->Label18->Caption(), std::to_string(c.target) + " MB");
        EXPECT_EQ(form->RxSlider2->Value(), c.minimum);
        EXPECT_EQ(form->Label31->Caption(), std::to_string(c.minimum) + " MB");
        EXPECT_EQ(form->RxSpinEdit1->Text(), "2");
        EXPECT_EQ(form->RxSpinEdit2->Text(), "3");
        EXPECT_EQ(form->RxSpinEdit7->Text(), "90");
        EXPECT_EQ(form->RxSpinEdit3->Text(), c.menu1);
        EXPECT_EQ(form->RxSpinEdit4->Text(), c.menu2);
        EXPECT_EQ(form->RxSpinEdit5->Text(), c.menu3);
        EXPECT_TRUE(form->Button2->Enabled());
        EXPECT_FALSE(exists("Update")) << "Automatic saves nothing";
    }
}

TEST_F(ManagerTest, AutomaticOnTheDefaultsLeavesNothingToApply)
{
    auto form = open();
    widget<QPushButton>(*form, "Button5")->click();
    EXPECT_FALSE(form->Button2->Enabled());
    // A real move still enables the button, so the check above did not pass merely because nothing
    // on the page reacts.
    form->RxSlider2->SetValue(5);
    EXPECT_TRUE(form->Button2->Enabled());
    EXPECT_EQ(form->Label31->Caption(), "5 MB");
}

TEST_F(ManagerTest, TheProcessorRowGreysOutButKeepsItsThreshold)
{
    putInteger("Disable_CPU_Detect", 1);
    putFloat("FreeCPU", 50);
    auto form = open();
    EXPECT_TRUE(form->CheckBox6->Checked());
    for (const char* name : {"CPUFree", "RxSpinEdit7", "Label23"})
        EXPECT_FALSE(widget(*form, name)->isEnabled()) << name;

    // Setting a disabled field from code still works, and Apply saves it, so greying out the row
    // does not lose the threshold.
    form->Button5->Click();
    EXPECT_EQ(form->RxSpinEdit7->Text(), "90") << "Automatic sets it all the same";
    form->Button2->Click();
    EXPECT_EQ(floating("FreeCPU"), 90.0);
    // Registry value names ignore case, so this reads the same value that was stored as
    // "Disable_CPU_Detect".
    EXPECT_EQ(integer("Disable_CPU_detect"), 1);

    form->CheckBox6->SetChecked(false);
    for (const char* name : {"CPUFree", "RxSpinEdit7", "Label23"})
        EXPECT_TRUE(widget(*form, name)->isEnabled()) << name;
    EXPECT_TRUE(form->Button2->Enabled());
}

TEST_F(ManagerTest, FieldsThatAreNotNumbersSaveTheirMinimum)
{
    auto form = open();
    auto* period = widget<QLineEdit>(*form, "RxSpinEdit2");
    auto* amount = widget<QLineEdit>(*form, "RxSpinEdit1");
    auto* threshold = widget<QLineEdit>(*form, "RxSpinEdit7");
    // This field and the next keep their unusable text until Apply reads them and takes their
    // minimum, 1 and 0. The threshold field is also left with focusOut, which corrects "-5" to "1"
    // on screen before anything is saved.
    period->clear();
    amount->setText("-");
    threshold->clear();
    ev::type(threshold, "-5");
    ev::focusOut(threshold);
    EXPECT_EQ(form->RxSpinEdit7->Text(), "1");

    form->Button2->Click();
    EXPECT_EQ(floating("FreeTime"), 1.0);
    EXPECT_EQ(floating("FreeValue1"), 0.0) << "no periodic free-up";
    EXPECT_EQ(floating("FreeCPU"), 1.0);
}

TEST_F(ManagerTest, EveryChangeOnThePageEnablesApply)
{
    auto form = open();
    auto* apply = widget<QPushButton>(*form, "Button2");
    // The plus sign turns each lambda into a plain function pointer. They then share one type,
    // which the deduced initializer list requires.
    const auto changes = {
        +[](TForm1& f) { f.RxSlider1->SetValue(10); },     +[](TForm1& f) { f.RxSlider2->SetValue(10); },
        +[](TForm1& f) { f.RxSpinEdit1->SetValue(9); },    +[](TForm1& f) { f.RxSpinEdit2->SetValue(9); },
        +[](TForm1& f) { f.RxSpinEdit3->SetValue(9); },    +[](TForm1& f) { f.RxSpinEdit4->SetValue(9); },
        +[](TForm1& f) { f.RxSpinEdit5->SetValue(9); },    +[](TForm1& f) { f.RxSpinEdit7->SetValue(9); },
        +[](TForm1& f) { f.CheckBox6->SetChecked(true); },
    };
    int i = 0;
    for (auto change : changes) {
        // One form serves all the changes, so the button is disabled again each time; otherwise
        // the first change would hide the others.
        form->Button2->SetEnabled(false);
        change(*form);
        EXPECT_TRUE(apply->isEnabled()) << "change " << i++;
    }
    EXPECT_FALSE(form->RestartNeeded) << "nothing on this page needs a restart";
}

} // namespace
