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

// Makes one sentence of a pair's two lines. The first line of pair 11 ends in a space, which is
// trimmed so that the join has exactly one; pair 17 has an empty second line and gives its first
// alone. Pair 0 gives an empty string. The index is not checked, so it has to be below kPairCount.
std::string joined(int pair)
{
    // A copy, so the trimming leaves the table's text, trailing space included, as the two labels
    // show it.
    std::string first = kPairs[pair].first;
    while (!first.empty() && first.back() == ' ')
        first.pop_back();
    const std::string second = kPairs[pair].second;
    return second.empty() ? first : first + " " + second;
}

// Picks the pair for a point on the first page's own background. Two bands of the same width, both
// ends included, count as rows: (200, 40) gives 1 and (200, 80) gives 3, while (200, 45) lies
// below the first band and gives 0. These are the pairs that Target and Minimum show, so the text
// stays the same when the pointer moves between such a control and the background of its row. The
// bounds are fixed numbers and have to follow if the rows are moved.
int freeRamPageBackground(int x, int y)
{
    if (x >= 17 && x <= 384 && y >= 33 && y <= 44)
        return 1;
    if (x >= 17 && x <= 384 && y >= 73 && y <= 84)
        return 3;
    return 0;
}

} // namespace descriptions

namespace {

using DescribedHandler = void (TForm1::*)(vcl::TComponent*, vcl::TShiftState, int, int);

// The pair each handler shows: written here alone, and read by the handlers under the pointer and by
// the descriptions that assistive technology and the keyboard's focus get.
struct Shown {
    // Serves as the key of the lookup; it is compared here, not called.
    DescribedHandler handler;
    // An index into kPairs, so inserting a text in the middle of that table shifts the meaning of
    // every later number here.
    int pair;
};
// Several handlers may share a pair, as a row's control, its edit boxes and its labels do. The tab
// sheets are listed with 0 so that their background empties the lines. TabSheet1MouseMove is
// absent because its pair depends on the position of the pointer.
const Shown kShown[] = {
    {&TForm1::TargetMouseMove, 1},
    {&TForm1::RxSlider1MouseMove, 2},
    {&TForm1::Label18MouseMove, 1},
    {&TForm1::MinimumMouseMove, 3},
    {&TForm1::RxSlider2MouseMove, 3},
    {&TForm1::Label31MouseMove, 3},
    {&TForm1::CheckBox6MouseMove, 4},
    {&TForm1::CPUFreeMouseMove, 5},
    {&TForm1::RxSpinEdit7MouseMove, 6},
    {&TForm1::Label23MouseMove, 6},
    {&TForm1::TimeFreeMouseMove, 7},
    {&TForm1::RxSpinEdit1MouseMove, 7},
    {&TForm1::Label14MouseMove, 7},
    {&TForm1::RxSpinEdit2MouseMove, 7},
    {&TForm1::Label15MouseMove, 7},
    {&TForm1::PopMenuMouseMove, 8},
    {&TForm1::RxSpinEdit3MouseMove, 8},
    {&TForm1::Label19MouseMove, 8},
    {&TForm1::RxSpinEdit4MouseMove, 8},
    {&TForm1::Label20MouseMove, 8},
    {&TForm1::RxSpinEdit5MouseMove, 8},
    {&TForm1::Label21MouseMove, 8},
    {&TForm1::TabSheet2MouseMove, 0},
    {&TForm1::CheckBox7MouseMove, 9},
    {&TForm1::CheckBox2MouseMove, 10},
    {&TForm1::CheckBox3MouseMove, 11},
    {&TForm1::CheckBox5MouseMove, 12},
    {&TForm1::CheckBox1MouseMove, 13},
    {&TForm1::TabSheet4MouseMove, 0},
    {&TForm1::RxSlider3MouseMove, 14},
    {&TForm1::RxSlider4MouseMove, 15},
    {&TForm1::RxSlider5MouseMove, 16},
    {&TForm1::TabSheet7MouseMove, 0},
    {&TForm1::RxSlider6MouseMove, 17},
    {&TForm1::RxSlider7MouseMove, 18},
    {&TForm1::TabSheet8MouseMove, 0},
    {&TForm1::CheckBox8MouseMove, 19},
    {&TForm1::CheckBox9MouseMove, 20},
    {&TForm1::CheckBox10MouseMove, 21},
};

// A linear search that compares member pointers and returns the first match.
int pairShownBy(DescribedHandler handler)
{
    for (const Shown& shown : kShown)
        if (shown.handler == handler)
            return shown.pair;
    // A handler without a row falls back to the empty pair: its control would blank the lines and
    // get no accessible description, with no error to show for it.
    return 0;
}

} // namespace

// Both labels are set each time, so a pair with an empty second line, such as 17, also clears what
// the previous control left in Label9. The index is used unchecked; callers pass values from
// kShown or from freeRamPageBackground.
void TForm1::ShowDescription(int pair)
{
    const descriptions::Pair& p = descriptions::kPairs[pair];
    Label8->SetCaption(p.first);
    Label9->SetCaption(p.second);
}

// The one handler here that uses the coordinates: the page has to tell its rows apart by position,
// and a point outside them empties the lines.
void TForm1::TabSheet1MouseMove(vcl::TComponent*, vcl::TShiftState, int X, int Y)
{
    ShowDescription(descriptions::freeRamPageBackground(X, Y));
}

// Like the handlers after it, this one looks itself up in kShown by its own address, so the number
// is not repeated here. The name in the body has to match the method's own; a copied body with the
// old name would show another control's text. The coordinates are ignored, which lets the focus
// handlers call it with zeros.
void TForm1::TargetMouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::TargetMouseMove));
}

// Shows pair 2, which names 1/4 of the RAM, while Target and Label18 in the same group show pair 1
// with 1/6.
void TForm1::RxSlider1MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::RxSlider1MouseMove));
}

void TForm1::Label18MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::Label18MouseMove));
}

void TForm1::MinimumMouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::MinimumMouseMove));
}

// Shares pair 3 with Minimum and Label31, so the text does not change while the pointer crosses
// these three.
void TForm1::RxSlider2MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::RxSlider2MouseMove));
}

void TForm1::Label31MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::Label31MouseMove));
}

void TForm1::CheckBox6MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::CheckBox6MouseMove));
}

// Shows pair 5, which includes the usual 90%; the edit box and the label, RxSpinEdit7 and Label23,
// show the shorter pair 6.
void TForm1::CPUFreeMouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::CPUFreeMouseMove));
}

void TForm1::RxSpinEdit7MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::RxSpinEdit7MouseMove));
}

void TForm1::Label23MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::Label23MouseMove));
}

// TimeFree, its two edit boxes and its two labels all lead to pair 7.
void TForm1::TimeFreeMouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::TimeFreeMouseMove));
}

void TForm1::RxSpinEdit1MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::RxSpinEdit1MouseMove));
}

void TForm1::Label14MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::Label14MouseMove));
}

void TForm1::RxSpinEdit2MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::RxSpinEdit2MouseMove));
}

void TForm1::Label15MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::Label15MouseMove));
}

// PopMenu, its three edit boxes and their three labels all lead to pair 8.
void TForm1::PopMenuMouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::PopMenuMouseMove));
}

void TForm1::RxSpinEdit3MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::RxSpinEdit3MouseMove));
}

void TForm1::Label19MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::Label19MouseMove));
}

void TForm1::RxSpinEdit4MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::RxSpinEdit4MouseMove));
}

void TForm1::Label20MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::Label20MouseMove));
}

void TForm1::RxSpinEdit5MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::RxSpinEdit5MouseMove));
}

void TForm1::Label21MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::Label21MouseMove));
}

// Pair 0: moving from a control onto the bare page empties both lines, so the last description
// does not linger.
void TForm1::TabSheet2MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::TabSheet2MouseMove));
}

void TForm1::CheckBox7MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::CheckBox7MouseMove));
}

void TForm1::CheckBox2MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::CheckBox2MouseMove));
}

void TForm1::CheckBox3MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::CheckBox3MouseMove));
}

// The pairs follow the order of the texts, not the numbers in the control names: CheckBox5 has 12
// and CheckBox1 has 13.
void TForm1::CheckBox5MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::CheckBox5MouseMove));
}

void TForm1::CheckBox1MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::CheckBox1MouseMove));
}

void TForm1::TabSheet4MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::TabSheet4MouseMove));
}

// Sliders 3, 4 and 5 have a text each, pairs 14, 15 and 16.
void TForm1::RxSlider3MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::RxSlider3MouseMove));
}

void TForm1::RxSlider4MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::RxSlider4MouseMove));
}

void TForm1::RxSlider5MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::RxSlider5MouseMove));
}

void TForm1::TabSheet7MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::TabSheet7MouseMove));
}

// Pair 17 has only a first line, as has 18 for RxSlider7, so Label9 is emptied here.
void TForm1::RxSlider6MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::RxSlider6MouseMove));
}

void TForm1::RxSlider7MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::RxSlider7MouseMove));
}

void TForm1::TabSheet8MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::TabSheet8MouseMove));
}

void TForm1::CheckBox8MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::CheckBox8MouseMove));
}

void TForm1::CheckBox9MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::CheckBox9MouseMove));
}

// Pair 21 is the last entry of kPairs.
void TForm1::CheckBox10MouseMove(vcl::TComponent*, vcl::TShiftState, int, int)
{
    ShowDescription(pairShownBy(&TForm1::CheckBox10MouseMove));
}

// Controls not named here (the "Automatic" buttons, the lists, the sound file's row, the labels of the
// cache pages, the last two pages) leave the lines as they are, under the pointer and at the focus.
void TForm1::ConnectDescriptions()
{
    // Ties a control to its handler only; the pair is left to kShown, so a control added here also
    // needs its handler listed there.
    struct Row {
        vcl::TControl* control;
        DescribedHandler handler;
    };
    // The control pointers are read when this array is built and dereferenced in the loop below,
    // so every control named has to exist before this method is called.
    const Row rows[] = {
        // "Pelmora"
        {Target, &TForm1::TargetMouseMove},
        {RxSlider1, &TForm1::RxSlider1MouseMove},
        {Label18, &TForm1::Label18MouseMove},
        {Minimum, &TForm1::MinimumMouseMove},
        {RxSlider2, &TForm1::RxSlider2MouseMove},
        {Label31, &TForm1::Label31MouseMove},
        {CheckBox6, &TForm1::CheckBox6MouseMove},
        {CPUFree, &TForm1::CPUFreeMouseMove},
        {RxSpinEdit7, &TForm1::RxSpinEdit7MouseMove},
        {Label23, &TForm1::Label23MouseMove},
        {TimeFree, &TForm1::TimeFreeMouseMove},
        {RxSpinEdit1, &TForm1::RxSpinEdit1MouseMove},
        {Label14, &TForm1::Label14MouseMove},
        {RxSpinEdit2, &TForm1::RxSpinEdit2MouseMove},
        {Label15, &TForm1::Label15MouseMove},
        {PopMenu, &TForm1::PopMenuMouseMove},
        {RxSpinEdit3, &TForm1::RxSpinEdit3MouseMove},
        {Label19, &TForm1::Label19MouseMove},
        {RxSpinEdit4, &TForm1::RxSpinEdit4MouseMove},
        {Label20, &TForm1::Label20MouseMove},
        {RxSpinEdit5, &TForm1::RxSpinEdit5MouseMove},
        {Label21, &TForm1::Label21MouseMove},
        // "Options"
        {TabSheet2, &TForm1::TabSheet2MouseMove},
        {CheckBox7, &TForm1::CheckBox7MouseMove},
        {CheckBox2, &TForm1::CheckBox2MouseMove},
        {CheckBox3, &TForm1::CheckBox3MouseMove},
        {CheckBox5, &TForm1::CheckBox5MouseMove},
        {CheckBox1, &TForm1::CheckBox1MouseMove},
        // "Disk Cache"
        {TabSheet4, &TForm1::TabSheet4MouseMove},
        {RxSlider3, &TForm1::RxSlider3MouseMove},
        {RxSlider4, &TForm1::RxSlider4MouseMove},
        {RxSlider5, &TForm1::RxSlider5MouseMove},
        // "File Cache"
        {TabSheet7, &TForm1::TabSheet7MouseMove},
        {RxSlider6, &TForm1::RxSlider6MouseMove},
        {RxSlider7, &TForm1::RxSlider7MouseMove},
        // "Tweak"
        {TabSheet8, &TForm1::TabSheet8MouseMove},
        {CheckBox8, &TForm1::CheckBox8MouseMove},
        {CheckBox9, &TForm1::CheckBox9MouseMove},
        {CheckBox10, &TForm1::CheckBox10MouseMove},
    };
    // Each control gets its mouse handler, and those with a text also get an accessible
    // description and, if they are windowed, a focus handler.
    for (const Row& row : rows) {
        // Copied out so that the lambdas hold the handler by value; the rows are gone once this
        // method returns, while the lambdas run later.
        const DescribedHandler handler = row.handler;
        // The lambda holds the form's pointer, so the form has to be alive whenever one of these
        // controls reports a mouse move.
        row.control->OnMouseMove = [this, handler](vcl::TComponent* sender, vcl::TShiftState shift, int x, int y) {
            (this->*handler)(sender, shift, x, y);
        };
        // The same lookup the handler itself makes, so the accessible text and the visible lines
        // come from one number.
        const int pair = pairShownBy(handler);
        // Leaves the page backgrounds with the mouse handler alone, which is all they need to
        // empty the lines.
        if (pair == 0)
            continue;
        // Assistive technology gets the two lines as one string, since the break between them is
        // only a matter of the labels' width. The cast that follows gives null for a control that
        // is not a TWinControl; such a control keeps its description but gets no focus handler.
        row.control->SetAccessibleDescription(descriptions::joined(pair));
        // The keyboard's user reads the same lines as the pointer's; a page (pair 0) never takes the focus.
        if (auto* windowed = dynamic_cast<vcl::TWinControl*>(row.control))
            windowed->OnEnter = [this, handler](vcl::TComponent* sender) { (this->*handler)(sender, 0, 0, 0); };
    }
    // Connected apart from the table because this handler has no fixed pair: the lookup would give
    // 0 for it. The coordinates are passed on, as they decide which row's text is shown.
    TabSheet1->OnMouseMove = [this](vcl::TComponent* sender, vcl::TShiftState shift, int x, int y) {
        TabSheet1MouseMove(sender, shift, x, y);
    };
}
