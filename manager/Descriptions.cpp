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

// Controls not named here (the "Automatic" buttons, the lists, the sound file's row, the labels of the
// cache pages, the last two pages) leave the lines as they are.
void TForm1::ConnectDescriptions()
{
    struct Row {
        vcl::TControl* control;
        int pair;
    };
    const Row rows[] = {
        // "Pelmora"
        {Target, 1},
        {RxSlider1, 2},
        {Label18, 1},
        {Minimum, 3},
        {RxSlider2, 3},
        {Label31, 3},
        {CheckBox6, 4},
        {CPUFree, 5},
        {RxSpinEdit7, 6},
        {Label23, 6},
        {TimeFree, 7},
        {RxSpinEdit1, 7},
        {Label14, 7},
        {RxSpinEdit2, 7},
        {Label15, 7},
        {PopMenu, 8},
        {RxSpinEdit3, 8},
        {Label19, 8},
        {RxSpinEdit4, 8},
        {Label20, 8},
        {RxSpinEdit5, 8},
        {Label21, 8},
        // "Options"
        {TabSheet2, 0},
        {CheckBox7, 9},
        {CheckBox2, 10},
        {CheckBox3, 11},
        {CheckBox5, 12},
        {CheckBox1, 13},
        // "Disk Cache"
        {TabSheet4, 0},
        {RxSlider3, 14},
        {RxSlider4, 15},
        {RxSlider5, 16},
        // "File Cache"
        {TabSheet7, 0},
        {RxSlider6, 17},
        {RxSlider7, 18},
        // "Tweak"
        {TabSheet8, 0},
        {CheckBox8, 19},
        {CheckBox9, 20},
        {CheckBox10, 21},
    };
    for (const Row& row : rows) {
        const int pair = row.pair;
        row.control->OnMouseMove = [this, pair](vcl::TComponent*, vcl::TShiftState, int, int) {
            ShowDescription(pair);
        };
    }
    TabSheet1->OnMouseMove = [this](vcl::TComponent* sender, vcl::TShiftState shift, int x, int y) {
        TabSheet1MouseMove(sender, shift, x, y);
    };
}
