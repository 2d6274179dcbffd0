// The "Pelmora" page: the target and minimum free memory, the processor-load gate, the periodic
// free-up and the three amounts of the tray menu, with "Automatic" filling them from the machine's
// memory.
#include "manager/Unit1.h"

#include <string>

namespace {

std::string mb(int v)
{
    return std::to_string(v) + " MB";
}

} // namespace

void TForm1::CreateFreeRamPage()
{
    vcl::TTabSheet* page = TabSheet1;

    PlaceLabel(Target, "Target", page, 16, 32, 97, 13, "Target Free RAM    :");
    Place(RxSlider1, "RxSlider1", page, 120, 24, 217, 33);
    RxSlider1->SetTabOrder(2);
    PlaceLabel(Label18, "Label18", page, 344, 32, 37, 13, "0 MB");

    PlaceLabel(Minimum, "Minimum", page, 16, 72, 98, 13, "Minimum Free RAM :");
    Place(RxSlider2, "RxSlider2", page, 120, 64, 217, 33);
    RxSlider2->SetTabOrder(6);
    PlaceLabel(Label31, "Label31", page, 344, 72, 38, 13, "0 MB");

    Place(CheckBox6, "CheckBox6", page, 16, 120, 185, 17);
    CheckBox6->SetCaption("Disable the CPU usage detection");
    CheckBox6->SetTabOrder(9);

    // The row titles reach across their rows, beneath the fields, so the row's description shows
    // wherever the pointer is on it: their width is the row's, not their text's.
    PlaceLabel(CPUFree, "CPUFree", page, 16, 160, 282, 13, "Recover RAM if only the CPU usage below");
    CPUFree->SetAutoSize(false);
    CPUFree->SetBounds(16, 160, 282, 13);
    Place(RxSpinEdit7, "RxSpinEdit7", page, 232, 158, 49, 21);
    RxSpinEdit7->SetMinValue(1);
    RxSpinEdit7->SetMaxValue(100);
    RxSpinEdit7->SetTabOrder(7);
    PlaceLabel(Label23, "Label23", page, 288, 160, 11, 13, "% ");

    PlaceLabel(TimeFree, "TimeFree", page, 16, 194, 243, 13, "Free up");
    TimeFree->SetAutoSize(false);
    TimeFree->SetBounds(16, 194, 243, 13);
    Place(RxSpinEdit1, "RxSpinEdit1", page, 64, 192, 41, 21);
    RxSpinEdit1->SetMinValue(0);
    RxSpinEdit1->SetTabOrder(0);
    PlaceLabel(Label14, "Label14", page, 112, 194, 45, 13, "MB every");
    Place(RxSpinEdit2, "RxSpinEdit2", page, 168, 192, 41, 21);
    RxSpinEdit2->SetMinValue(1);
    RxSpinEdit2->SetMaxValue(60);
    RxSpinEdit2->SetTabOrder(1);
    PlaceLabel(Label15, "Label15", page, 216, 194, 36, 13, "minutes");

    PlaceLabel(PopMenu, "PopMenu", page, 16, 232, 347, 13, "Pop up menu free ups");
    PopMenu->SetAutoSize(false);
    PopMenu->SetBounds(16, 232, 347, 13);
    Place(RxSpinEdit3, "RxSpinEdit3", page, 128, 230, 49, 21);
    RxSpinEdit3->SetTabOrder(3);
    PlaceLabel(Label19, "Label19", page, 184, 232, 16, 13, "MB");
    Place(RxSpinEdit4, "RxSpinEdit4", page, 208, 230, 49, 21);
    RxSpinEdit4->SetTabOrder(4);
    PlaceLabel(Label20, "Label20", page, 264, 232, 16, 13, "MB");
    Place(RxSpinEdit5, "RxSpinEdit5", page, 288, 230, 49, 21);
    RxSpinEdit5->SetTabOrder(5);
    PlaceLabel(Label21, "Label21", page, 344, 232, 16, 13, "MB");
    for (vcl::TRxSpinEdit* menu : {RxSpinEdit3, RxSpinEdit4, RxSpinEdit5})
        menu->SetMinValue(1);

    // Fields whose row title stands before another field, or whose unit is run into the next title
    // ("MB every"): the labels cannot name them, so they are named here, unit included.
    RxSpinEdit1->SetAccessibleName("Free up (MB)");
    RxSpinEdit2->SetAccessibleName("Free up every (minutes)");
    RxSpinEdit3->SetAccessibleName("Pop up menu free ups, first (MB)");
    RxSpinEdit4->SetAccessibleName("Pop up menu free ups, second (MB)");
    RxSpinEdit5->SetAccessibleName("Pop up menu free ups, third (MB)");

    Place(Button5, "Button5", page, 148, 344, 75, 25);
    Button5->SetCaption("Automatic");
    Button5->SetAccessKey('u');
    Button5->SetTabOrder(8);

    RxSlider1->OnChange = Handler(&TForm1::RxSlider1Change);
    RxSlider2->OnChange = Handler(&TForm1::RxSlider2Change);
    RxSpinEdit1->OnChange = Handler(&TForm1::RxSpinEdit1Change);
    RxSpinEdit2->OnChange = Handler(&TForm1::RxSpinEdit2Change);
    RxSpinEdit3->OnChange = Handler(&TForm1::RxSpinEdit3Change);
    RxSpinEdit4->OnChange = Handler(&TForm1::RxSpinEdit4Change);
    RxSpinEdit5->OnChange = Handler(&TForm1::RxSpinEdit5Change);
    RxSpinEdit7->OnChange = Handler(&TForm1::RxSpinEdit7Change);
    CheckBox6->OnClick = Handler(&TForm1::CheckBox6Click);
    Button5->OnClick = Handler(&TForm1::Button5Click);
}

void TForm1::RxSlider1Change(vcl::TComponent*)
{
    EnableApply();
    Label18->SetCaption(mb(RxSlider1->Value()));
}

void TForm1::RxSlider2Change(vcl::TComponent*)
{
    EnableApply();
    Label31->SetCaption(mb(RxSlider2->Value()));
}

void TForm1::RxSpinEdit1Change(vcl::TComponent*)
{
    EnableApply();
}
void TForm1::RxSpinEdit2Change(vcl::TComponent*)
{
    EnableApply();
}
void TForm1::RxSpinEdit3Change(vcl::TComponent*)
{
    EnableApply();
}
void TForm1::RxSpinEdit4Change(vcl::TComponent*)
{
    EnableApply();
}
void TForm1::RxSpinEdit5Change(vcl::TComponent*)
{
    EnableApply();
}
void TForm1::RxSpinEdit7Change(vcl::TComponent*)
{
    EnableApply();
}

// The processor-threshold row greys out while the detection is off; its value is kept and saved.
void TForm1::CheckBox6Click(vcl::TComponent*)
{
    EnableApply();
    const bool detect = !CheckBox6->Checked();
    CPUFree->SetEnabled(detect);
    RxSpinEdit7->SetEnabled(detect);
    Label23->SetEnabled(detect);
}

// "Automatic": the defaults for this machine, shown in the controls (each brought into its range);
// Apply is enabled by the controls whose values change.
void TForm1::Button5Click(vcl::TComponent*)
{
    const WORD target = TotalRamMB / 4;
    const WORD minimum = TotalRamMB / 16;
    Label18->SetCaption(mb(target));
    RxSlider1->SetValue(target);
    Label31->SetCaption(mb(minimum));
    RxSlider2->SetValue(minimum);
    RxSpinEdit1->SetValue(2);
    RxSpinEdit2->SetValue(3);
    RxSpinEdit7->SetValue(90);
    RxSpinEdit3->SetValue(TotalRamMB / 4);
    RxSpinEdit4->SetValue(TotalRamMB / 8);
    RxSpinEdit5->SetValue(TotalRamMB / 16);
    // Up to eight values changed away from the focus: a listener hears them all, as they now stand.
    const auto n = [](const vcl::TRxSpinEdit* field) { return std::to_string(field->AsInteger()); };
    Announce("Target Free RAM " + mb(RxSlider1->Value()) + ", Minimum Free RAM " + mb(RxSlider2->Value()) +
             ", free up " + n(RxSpinEdit1) + " MB every " + n(RxSpinEdit2) + " minutes, CPU usage below " +
             n(RxSpinEdit7) + " %, pop up menu free ups " + n(RxSpinEdit3) + ", " + n(RxSpinEdit4) + " and " +
             n(RxSpinEdit5) + " MB.");
}
