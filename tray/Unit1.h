// The tray monitor's main form: hidden, it owns the notification-area icon, the one-second timer, the
// popup menu and the power component. Its handlers are split by subject: Unit1.cpp (start-up, settings,
// the tick), Recovery.cpp (Defragmem), IconImage.cpp (the icon images), MenuCommands.cpp (the menu).
#pragma once

#include "common/XReboot.h"
#include "tray/Monitor.h"
#include "tray/NotifyAreaIcon.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

#include <cstdint>
#include <string>

class TForm1 : public vcl::TForm {
public:
    explicit TForm1(vcl::TComponent* AOwner);

    // Components, owned by the form.
    TNotifyAreaIcon* TrayIcon1;
    vcl::TTimer* Timer1;
    vcl::TPopupMenu* PopupMenu1;
    TXWinReboot* XWinReboot1;
    vcl::TMenuItem *RestartWindows1, *SuspendsWindows1, *QuickShutdown1, *N1, *ClearClipboard1, *N2, *PopMenu1,
        *PopMenu2, *PopMenu3, *N3, *Disable_PopMenu, *Open1, *Close1;

    // The run-time state (module-level in spirit: one per process).
    tray::MonitorState State;

    void FormCreate(vcl::TComponent* Sender);
    void ReadData();
    void Timer1Timer(vcl::TComponent* Sender);
    // Steps 1 to 6 of the tick (settings poll, load and memory samples, the decision); the free
    // megabytes sampled, before any recovery, for the icon and the hint.
    WORD MonitorTick();
    void Defragmem(std::int32_t Amount);
    void CreateIcon(WORD Busy);

    // The icon rules: the idle and the busy image, and the four resources.
    void SetIdleIcon();
    void SetBusyIcon();
    void SetResourceIcon(const char* Name);

    // Menu and icon handlers.
    void RestartWindows1Click(vcl::TComponent* Sender);
    void SuspendsWindows1Click(vcl::TComponent* Sender);
    void QuickShutdown1Click(vcl::TComponent* Sender);
    void ClearClipboard1Click(vcl::TComponent* Sender);
    void PopMenu1Click(vcl::TComponent* Sender);
    void PopMenu2Click(vcl::TComponent* Sender);
    void PopMenu3Click(vcl::TComponent* Sender);
    void Disable_PopMenuClick(vcl::TComponent* Sender);
    void Open1Click(vcl::TComponent* Sender);
    void Close1Click(vcl::TComponent* Sender);
    void TrayIcon1DoubleClick(vcl::TComponent* Sender, vcl::TMouseButton Button, bool& DefaultAction);

private:
    void BuildMenu();
    void ConfirmAndExecute(const char* Question, TRebootOperation Operation);
    void StartManager();
    // A failure in the tick's settings poll is shown once, not every second, until a poll succeeds.
    bool m_pollErrorShown = false;
};

// "Free up 16 MB", "Free up 2.5 MB": the amount in its shortest general form, up to 15 digits.
std::string FreeUpCaption(double Amount);
