// The "Options" page: the Manager's stacking, autostart, the tray icon's level, the clipboard and the
// sound played with each recovery.
#include "manager/Unit1.h"

#include "manager/Resources.h"

void TForm1::CreateOptionsPage()
{
    vcl::TTabSheet* page = TabSheet2;

    struct Box {
        vcl::TCheckBox*& box;
        const char* name;
        int top, width, tabOrder;
        const char* caption;
        void (TForm1::*click)(vcl::TComponent*);
    };
    const Box boxes[] = {
        {CheckBox7, "CheckBox7", 24, 145, 5, "Always Appear on the Top", &TForm1::CheckBox7Click},
        {CheckBox2, "CheckBox2", 48, 177, 0, "Start automatically with Windows", &TForm1::CheckBox2Click},
        {CheckBox3, "CheckBox3", 72, 217, 1, "Show available RAM level in the tray icon", &TForm1::CheckBox3Click},
        {CheckBox5, "CheckBox5", 96, 217, 4, "Clear the clipboard when freeing up RAM", &TForm1::CheckBox5Click},
        {CheckBox1, "CheckBox1", 120, 193, 2, "Make a sound when freeing up RAM", &TForm1::CheckBox1Click},
    };
    for (const Box& b : boxes) {
        Place(b.box, b.name, page, 16, b.top, b.width, 17);
        b.box->SetCaption(b.caption);
        b.box->SetTabOrder(b.tabOrder);
        b.box->OnClick = Handler(b.click);
    }

    Place(Edit1, "Edit1", page, 34, 144, 231, 21);
    Edit1->SetReadOnly(true);
    Edit1->SetTabOrder(3);
    Edit1->SetAccessibleName("Sound file");

    Place(SpeedButton1, "SpeedButton1", page, 266, 144, 23, 22);
    SpeedButton1->SetGlyphXpm(resources::FolderGlyph);
    SpeedButton1->OnClick = Handler(&TForm1::SpeedButton1Click);
    // Reachable with Tab right after the field, so that a sound can be chosen without a mouse.
    SpeedButton1->SetTabStop(true);
    SpeedButton1->SetAccessibleName("Choose the sound file");
}

void TForm1::CheckBox7Click(vcl::TComponent*)
{
    EnableApply();
}
void TForm1::CheckBox2Click(vcl::TComponent*)
{
    EnableApply();
}
void TForm1::CheckBox3Click(vcl::TComponent*)
{
    EnableApply();
}
void TForm1::CheckBox5Click(vcl::TComponent*)
{
    EnableApply();
}

// The sound file's field and button follow the box; the path is kept and saved either way.
void TForm1::CheckBox1Click(vcl::TComponent*)
{
    EnableApply();
    Edit1->SetEnabled(CheckBox1->Checked());
    SpeedButton1->SetEnabled(CheckBox1->Checked());
}

// The file is neither opened nor checked here: the tray monitor plays it with each recovery.
void TForm1::SpeedButton1Click(vcl::TComponent*)
{
    if (!OpenDialog1->Execute() || OpenDialog1->FileName.empty())
        return;
    EnableApply();
    SoundFile = OpenDialog1->FileName;
    Edit1->SetText(SoundFile);
    // The chooser has closed onto the folder button: the listener hears what was chosen.
    Announce("Sound file " + SoundFile);
}
