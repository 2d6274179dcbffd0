// The tray menu's commands and the icon's double-click.
#include "tray/Unit1.h"

#include "common/CpuLoadSampler.h"
#include "common/Settings.h"
#include "vcl/Clipbrd.h"
#include "vcl/Dialogs.h"
#include "win32/Process.h"

void TForm1::ConfirmAndExecute(const char* Question, TRebootOperation Operation)
{
    // Any answer but Yes leaves XWinReboot1 untouched; Operation is set first because Execute
    // takes no argument.
    if (vcl::MessageDlg(Question, vcl::mtConfirmation, {vcl::mbYes, vcl::mbNo}, 0) == vcl::mrYes) {
        XWinReboot1->Operation = Operation;
        XWinReboot1->Execute();
    }
}

void TForm1::RestartWindows1Click(vcl::TComponent*)
{
    ConfirmAndExecute("Do you want to restart your computer now?", roReboot);
}

void TForm1::SuspendsWindows1Click(vcl::TComponent*)
{
    ConfirmAndExecute("Do you want to suspend your computer now?", roSuspend);
}

void TForm1::QuickShutdown1Click(vcl::TComponent*)
{
    ConfirmAndExecute("Do you want to shutdown your computer now?", roShutDown);
}

void TForm1::ClearClipboard1Click(vcl::TComponent*)
{
    vcl::Clipboard()->Clear();
}

// The manual free-ups ask for the menu's amount on top of what the last tick found free.
void TForm1::PopMenu1Click(vcl::TComponent*)
{
    // The amount loses its fraction before the sum: 32.7 with 100 MB free asks for 132.
    Defragmem(tray::AmountPlusFree(State.MenuAmount1, State.FreeRAM));
}

void TForm1::PopMenu2Click(vcl::TComponent*)
{
    Defragmem(tray::AmountPlusFree(State.MenuAmount2, State.FreeRAM));
}

void TForm1::PopMenu3Click(vcl::TComponent*)
{
    Defragmem(tray::AmountPlusFree(State.MenuAmount3, State.FreeRAM));
}

void TForm1::Disable_PopMenuClick(vcl::TComponent*)
{
    // Any value other than 1 becomes 1, so what is stored below is 0 or 1.
    State.RecoveryState = State.RecoveryState == 1 ? 0 : 1;
    if (State.RecoveryState == 0) {
        SetResourceIcon("IconDisabled");
        Disable_PopMenu->Caption = "Enable Pelmora";
    } else {
        // SetIdleIcon reads RecoveryState, so the switch has to come first; LevelIcon then decides
        // between the drawn and the plain icon.
        SetIdleIcon();
        Disable_PopMenu->Caption = "Disable Pelmora";
    }
    settings::writeRecoveryState(State.RecoveryState);
}

void TForm1::StartManager()
{
    // The two parts are joined as they stand, with no separator added between them.
    WinExec((State.InstallDir + settings::ManagerProgramName).c_str(), SW_SHOWNORMAL);
}

void TForm1::Open1Click(vcl::TComponent*)
{
    StartManager();
}

void TForm1::TrayIcon1DoubleClick(vcl::TComponent*, vcl::TMouseButton, bool& DefaultAction)
{
    // Left true, a left double-click would go on to SetShowApplication(true) in
    // TNotifyAreaIcon::DoubleClick. The button is ignored here, so a double-click with any of them
    // starts the Manager.
    DefaultAction = false;
    StartManager();
}

void TForm1::Close1Click(vcl::TComponent*)
{
    Close();
}
