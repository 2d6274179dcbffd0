// The descriptions under the pointer: the texts, which control shows which, and the first page's rows.
// A control that is disabled at the moment still shows its description: a greyed row is exactly where
// a user wonders what the setting does.
#include "manager/Descriptions.h"

#include "manager/Unit1.h"

namespace descriptions {

// The texts as users have always read them, spellings included.
const Pair kPairs[kPairCount] = {
    {"", ""},
    {"Define amounts of RAM that Pelmora will try to recover when the",
     "minimum level is reached. Usually, it is about 1/6 of your RAM"},
    {"Define amounts of RAM that Pelmora will try to recover when the",
     "minimum level is reached. Usually, it is about 1/4 of your RAM"},
    {"Define the minimum level whitch Pelmora will start recover your",
     "RAM when it is reached. Usually, it is about 1/16 of your RAM"},
    {"Use this option to disable the CPU usage detection. You only need to",
     "do this if your CPU usage always shows 100%."},
    {"Pelmora will recover and defragment your RAM if only the CPU", "usage below ... %. Usually it is about 90%"},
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
    {"When enabled, Windows will use the phisycal RAM as much as possible", "before using the virtual memory."},
};

std::string joined(int pair)
{
    std::string first = kPairs[pair].first;
    while (!first.empty() && first.back() == ' ')
        first.pop_back();
    const std::string second = kPairs[pair].second;
    return second.empty() ? first : first + " " + second;
}

int freeRamPageBackground(int x, int y)
{
    if (x >= 17 && x <= 384 && y >= 33 && y <= 44)
        return 1;
    if (x >= 17 && x <= 384 && y >= 73 && y <= 84)
        return 3;
    return 0;
}

} // namespace descriptions

void TForm1::ShowDescription(int pair)
{
    const descriptions::Pair& p = descriptions::kPairs[pair];
    Label8->SetCaption(p.first);
    Label9->SetCaption(p.second);
}

void TForm1::TabSheet1MouseMove(vcl::TComponent*, vcl::TShiftState, int X, int Y)
{
    ShowDescription(descriptions::freeRamPageBackground(X, Y));
}

void TForm1::TargetMouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(1);
}

void TForm1::RxSlider1MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(2);
}

void TForm1::Label18MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(1);
}

void TForm1::MinimumMouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(3);
}

void TForm1::RxSlider2MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(3);
}

void TForm1::Label31MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(3);
}

void TForm1::CheckBox6MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(4);
}

void TForm1::CPUFreeMouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(5);
}

void TForm1::RxSpinEdit7MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(6);
}

void TForm1::Label23MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(6);
}

void TForm1::TimeFreeMouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(7);
}

void TForm1::RxSpinEdit1MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(7);
}

void TForm1::Label14MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(7);
}

void TForm1::RxSpinEdit2MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(7);
}

void TForm1::Label15MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(7);
}

void TForm1::PopMenuMouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(8);
}

void TForm1::RxSpinEdit3MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(8);
}

void TForm1::Label19MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(8);
}

void TForm1::RxSpinEdit4MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(8);
}

void TForm1::Label20MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(8);
}

void TForm1::RxSpinEdit5MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(8);
}

void TForm1::Label21MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(8);
}

void TForm1::TabSheet2MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(0);
}

void TForm1::CheckBox7MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(9);
}

void TForm1::CheckBox2MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(10);
}

void TForm1::CheckBox3MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(11);
}

void TForm1::CheckBox5MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(12);
}

void TForm1::CheckBox1MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(13);
}

void TForm1::TabSheet4MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(0);
}

void TForm1::RxSlider3MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(14);
}

void TForm1::RxSlider4MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(15);
}

void TForm1::RxSlider5MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(16);
}

void TForm1::TabSheet7MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(0);
}

void TForm1::RxSlider6MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(17);
}

void TForm1::RxSlider7MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(18);
}

void TForm1::TabSheet8MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(0);
}

void TForm1::CheckBox8MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(19);
}

void TForm1::CheckBox9MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(20);
}

void TForm1::CheckBox10MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(21);
}

// Controls not named here (the "Automatic" buttons, the lists, the sound file's row, the labels of the
// cache pages, the last two pages) leave the lines as they are, under the pointer and at the focus.
void TForm1::ConnectDescriptions()
{
    using MouseMove = void (TForm1::*)(vcl::TComponent*, vcl::TShiftState, int, int);
    struct Row {
        vcl::TControl* control;
        int pair; // what its handler shows, for assistive technology
        MouseMove handler;
    };
    const Row rows[] = {
        // "Pelmora"
        {Target, 1, &TForm1::TargetMouseMove},
        {RxSlider1, 2, &TForm1::RxSlider1MouseMove},
        {Label18, 1, &TForm1::Label18MouseMove},
        {Minimum, 3, &TForm1::MinimumMouseMove},
        {RxSlider2, 3, &TForm1::RxSlider2MouseMove},
        {Label31, 3, &TForm1::Label31MouseMove},
        {CheckBox6, 4, &TForm1::CheckBox6MouseMove},
        {CPUFree, 5, &TForm1::CPUFreeMouseMove},
        {RxSpinEdit7, 6, &TForm1::RxSpinEdit7MouseMove},
        {Label23, 6, &TForm1::Label23MouseMove},
        {TimeFree, 7, &TForm1::TimeFreeMouseMove},
        {RxSpinEdit1, 7, &TForm1::RxSpinEdit1MouseMove},
        {Label14, 7, &TForm1::Label14MouseMove},
        {RxSpinEdit2, 7, &TForm1::RxSpinEdit2MouseMove},
        {Label15, 7, &TForm1::Label15MouseMove},
        {PopMenu, 8, &TForm1::PopMenuMouseMove},
        {RxSpinEdit3, 8, &TForm1::RxSpinEdit3MouseMove},
        {Label19, 8, &TForm1::Label19MouseMove},
        {RxSpinEdit4, 8, &TForm1::RxSpinEdit4MouseMove},
        {Label20, 8, &TForm1::Label20MouseMove},
        {RxSpinEdit5, 8, &TForm1::RxSpinEdit5MouseMove},
        {Label21, 8, &TForm1::Label21MouseMove},
        // "Options"
        {TabSheet2, 0, &TForm1::TabSheet2MouseMove},
        {CheckBox7, 9, &TForm1::CheckBox7MouseMove},
        {CheckBox2, 10, &TForm1::CheckBox2MouseMove},
        {CheckBox3, 11, &TForm1::CheckBox3MouseMove},
        {CheckBox5, 12, &TForm1::CheckBox5MouseMove},
        {CheckBox1, 13, &TForm1::CheckBox1MouseMove},
        // "Disk Cache"
        {TabSheet4, 0, &TForm1::TabSheet4MouseMove},
        {RxSlider3, 14, &TForm1::RxSlider3MouseMove},
        {RxSlider4, 15, &TForm1::RxSlider4MouseMove},
        {RxSlider5, 16, &TForm1::RxSlider5MouseMove},
        // "File Cache"
        {TabSheet7, 0, &TForm1::TabSheet7MouseMove},
        {RxSlider6, 17, &TForm1::RxSlider6MouseMove},
        {RxSlider7, 18, &TForm1::RxSlider7MouseMove},
        // "Tweak"
        {TabSheet8, 0, &TForm1::TabSheet8MouseMove},
        {CheckBox8, 19, &TForm1::CheckBox8MouseMove},
        {CheckBox9, 20, &TForm1::CheckBox9MouseMove},
        {CheckBox10, 21, &TForm1::CheckBox10MouseMove},
    };
    for (const Row& row : rows) {
        const MouseMove handler = row.handler;
        row.control->OnMouseMove = [this, handler](vcl::TComponent* sender, vcl::TShiftState shift, int x, int y) {
            (this->*handler)(sender, shift, x, y);
        };
        if (row.pair == 0)
            continue;
        row.control->SetAccessibleDescription(descriptions::joined(row.pair));
        // The keyboard's user reads the same lines as the pointer's; a page (pair 0) never takes the focus.
        if (auto* windowed = dynamic_cast<vcl::TWinControl*>(row.control))
            windowed->OnEnter = [this, handler](vcl::TComponent* sender) { (this->*handler)(sender, 0, 0, 0); };
    }
    TabSheet1->OnMouseMove = [this](vcl::TComponent* sender, vcl::TShiftState shift, int x, int y) {
        TabSheet1MouseMove(sender, shift, x, y);
    };
}
