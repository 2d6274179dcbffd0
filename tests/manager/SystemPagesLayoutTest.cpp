// The "Disk Cache", "File Cache" and "Tweak" pages as laid out: every control's caption, place, size and
// place in the keyboard order, the sliders' ranges and steps, and the lists' items.
#include "ManagerFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <map>
#include <vector>

using namespace manager_test;

namespace {

// One pass over the table checks each control and collects those that take focus. The size labels
// and the Tab order are checked after it, since the Tab order can only be judged once a page's
// controls are all known.
TEST_F(ManagerTest, TheSystemPagesControlsStandWhereTheyWereLaidOut)
{
    enum Kind { Label, Slider, List, Button, Box };
    struct Row {
        const char* page;
        const char* name;
        Kind kind;
        const char* caption;
        int left, top, width, height;
        int tabOrder; // -1: takes no focus
    };
    // Places are relative to the page. The rows follow the layout and not the keyboard: on
    // TabSheet4 the sliders stand as RxSlider3, 4, 5 but have the tab orders 2, 0, 1.
    const Row rows[] = {
        {"TabSheet4", "Label3", Label, "Minimum Cache Size :", 16, 24, 104, 13, -1},
        {"TabSheet4", "Label16", Label, "0 kb", 128, 24, 21, 13, -1},
        {"TabSheet4", "RxSlider3", Slider, "", 8, 40, 377, 33, 2},
        {"TabSheet4", "Label10", Label, "Maximum Cache Size  :", 16, 88, 110, 13, -1},
        {"TabSheet4", "Label17", Label, "0 kb", 136, 88, 21, 13, -1},
        {"TabSheet4", "RxSlider4", Slider, "", 8, 104, 377, 33, 0},
        {"TabSheet4", "Label11", Label, "Chunk Size :", 16, 152, 60, 13, -1},
        {"TabSheet4", "Label30", Label, "0 kb", 80, 152, 21, 13, -1},
        {"TabSheet4", "RxSlider5", Slider, "", 8, 168, 377, 33, 1},
        {"TabSheet4", "Label49", Label, "Your system profile is ", 16, 224, 101, 13, -1},
        {"TabSheet4", "ComboBox1", List, "", 16, 240, 185, 21, 3},
        {"TabSheet4", "Button4", Button, "Automatic", 148, 344, 75, 25, 4},
        {"TabSheet7", "Label55", Label, "Name Cache :", 16, 24, 68, 13, -1},
        {"TabSheet7", "Label4", Label, "0 ", 88, 24, 9, 13, -1},
        {"TabSheet7", "RxSlider6", Slider, "", 8, 40, 377, 33, 0},
        {"TabSheet7", "Label56", Label, "Directory Cache :", 16, 88, 82, 13, -1},
        {"TabSheet7", "Label5", Label, "0 ", 102, 88, 9, 13, -1},
        {"TabSheet7", "RxSlider7", Slider, "", 8, 104, 377, 33, 1},
        {"TabSheet7", "Label54", Label, "Typical Role of this Computer", 16, 224, 138, 13, -1},
        {"TabSheet7", "ComboBox2", List, "", 16, 240, 185, 21, 2},
        {"TabSheet7", "Button6", Button, "Automatic", 148, 344, 75, 25, 3},
        {"TabSheet8", "CheckBox8", Box, "Contiguous file allocation size", 16, 24, 169, 17, 0},
        {"TabSheet8", "CheckBox9", Box, "Add buffer for harddisk", 16, 48, 137, 17, 1},
        {"TabSheet8", "CheckBox10", Box, "Make Windows use RAM as much as possible", 16, 72, 241, 17, 2},
    };

    auto form = open();
    // TabOrder() belongs to the form's control, while widget() finds the Qt widget by its name;
    // this map joins the two. A new row with a tab order of 0 or more needs an entry here too, or
    // the ASSERT on windowed.count() ends the test.
    const std::map<std::string, const vcl::TWinControl*> windowed = {
        {"RxSlider3", form->RxSlider3}, {"RxSlider4", form->RxSlider4}, {"RxSlider5", form->RxSlider5},
        {"ComboBox1", form->ComboBox1}, {"Button4", form->Button4},     {"RxSlider6", form->RxSlider6},
        {"RxSlider7", form->RxSlider7}, {"ComboBox2", form->ComboBox2}, {"Button6", form->Button6},
        {"CheckBox8", form->CheckBox8}, {"CheckBox9", form->CheckBox9}, {"CheckBox10", form->CheckBox10},
    };
    // The tab order comes first in the pair so that a plain sort puts the controls in keyboard
    // order.
    std::map<std::string, std::vector<std::pair<int, QWidget*>>> focusable; // by page
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QWidget* page = widget(*form, r.page);
        QWidget* w = widget(*form, r.name);
        // Both pointers are used right below, so a missing control ends the test here instead of
        // crashing it.
        ASSERT_TRUE(page && w);
        // geometry() is relative to the parent widget, so left and top mean something only if the
        // parent is the page itself.
        EXPECT_EQ(w->parentWidget(), page);
        const QRect g = w->geometry();
        EXPECT_EQ(g.left(), r.left);
        EXPECT_EQ(g.top(), r.top);
        switch (r.kind) {
        case Label: {
            // Sized to its text in the font drawn with (the layout's sizes were made with another font);
            // the size labels show what the load found, below.
            auto* l = static_cast<QLabel*>(w);
            // Captions that start with "0" are placeholders which loading replaces, as "0 " in
            // Label4 becomes "677". Their text is compared after the loop.
            if (r.caption[0] != '0') {
                EXPECT_EQ(l->text().toStdString(), r.caption);
            }
            // The table's width and height are not used for labels. Only a lower bound is checked,
            // taken from the font and the text shown now.
            EXPECT_GE(g.width(), QFontMetrics(l->font()).horizontalAdvance(l->text())) << "not cut off";
            EXPECT_GE(g.height(), QFontMetrics(l->font()).height());
            EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
            break;
        }
        case Box:
            // Widened where the font needs it, never narrowed.
            EXPECT_EQ(static_cast<QAbstractButton*>(w)->text().toStdString(), r.caption);
            EXPECT_GE(g.width(), r.width);
            EXPECT_EQ(g.height(), r.height);
            break;
        case Button:
            // The caption as laid out; the "&" before a letter only underlines its access key.
            EXPECT_EQ(static_cast<QAbstractButton*>(w)->text().remove('&').toStdString(), r.caption);
            // A button keeps its laid-out size exactly, so it shares the size check of sliders and
            // lists.
            [[fallthrough]];
        default:
            EXPECT_EQ(g.width(), r.width);
            EXPECT_EQ(g.height(), r.height);
            break;
        }
        if (r.tabOrder >= 0) {
            // at() would throw for a name that is not in the map; this check reports it as a test
            // failure first.
            ASSERT_EQ(windowed.count(r.name), 1u);
            const vcl::TWinControl* control = windowed.at(r.name);
            EXPECT_EQ(control->TabOrder(), r.tabOrder);
            focusable[r.page].push_back({control->TabOrder(), w});
        }
    }

    // The captions of the size labels as a fresh machine loads them.
    EXPECT_EQ(form->Label16->Caption(), "0 kb");
    EXPECT_EQ(form->Label17->Caption(), "0 kb");
    EXPECT_EQ(form->Label30->Caption(), "0 kb");
    // These two were laid out as "0 ", so other numbers here prove that loading has filled them
    // in.
    EXPECT_EQ(form->Label4->Caption(), "677");
    EXPECT_EQ(form->Label5->Caption(), "32");

    // Tab visits each page's controls in their order.
    for (auto& [page, controls] : focusable) {
        SCOPED_TRACE(page);
        // On TabSheet4 the collected orders 2, 0, 1, 3, 4 become 0 to 4. After sorting, each must
        // equal its index, so a gap or a duplicate shows at the first place where they differ.
        std::sort(controls.begin(), controls.end());
        for (std::size_t i = 0; i < controls.size(); ++i)
            ASSERT_EQ(controls[i].first, static_cast<int>(i)) << "no gaps, no duplicates";
        // The last control is left out, as its successor lies outside the page's list. Writing i +
        // 1 < size() instead of i < size() - 1 keeps the unsigned arithmetic from wrapping on an
        // empty list.
        for (std::size_t i = 0; i + 1 < controls.size(); ++i) {
            // Qt's focus chain also holds widgets that Tab passes over, such as the labels, so
            // those are skipped until one accepts Tab.
            QWidget* next = controls[i].second->nextInFocusChain();
            while (next && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            EXPECT_EQ(next, controls[i + 1].second) << "after " << controls[i].second->objectName().toStdString();
        }
    }
}

TEST_F(ManagerTest, TheSystemPagesSlidersAndListsOfferTheirRanges)
{
    // The memory is set before the form opens. The first two sliders are expected to end at 96,
    // the machine's megabytes, while the other three end at 128, 12 and 16.
    setMemory(96, 16);
    auto form = open();
    struct Slider {
        vcl::TRxSlider* slider;
        int max, step;
    };
    // The sliders' Increment() is compared too: 10 on the disk cache page and 2 on the file cache
    // page.
    for (const Slider& s :
         {Slider{form->RxSlider3, 96, 10}, Slider{form->RxSlider4, 96, 10}, Slider{form->RxSlider5, 128, 10},
          Slider{form->RxSlider6, 12, 2}, Slider{form->RxSlider7, 16, 2}}) {
        SCOPED_TRACE(s.slider->Name);
        EXPECT_EQ(s.slider->MinValue(), 0);
        EXPECT_EQ(s.slider->MaxValue(), s.max);
        EXPECT_EQ(s.slider->Increment(), s.step);
    }
    // The order is part of the check, since a list's choice is an index: "User Defined" has to
    // stay at 0.
    EXPECT_EQ(form->ComboBox1->Items(),
              (std::vector<std::string>{"User Defined", "Standard System", "Power User", "Multimedia",
                                        "Gaming System", "CD Writer", "Low Memory System"}));
    EXPECT_EQ(form->ComboBox2->Items(), (std::vector<std::string>{"User Defined", "Desktop Computer",
                                                                  "Mobile or docking system", "Network Server"}));
    for (const char* name : {"ComboBox1", "ComboBox2"})
        EXPECT_FALSE(widget<QComboBox>(*form, name)->isEditable()) << name;
}

} // namespace
