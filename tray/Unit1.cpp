/*
 * Builds the tray monitor's components, starts them, and runs the periodic tick. The constructor
 * creates the timer switched off, the menu and the icon, then raises OnCreate, and FormCreate
 * fills State, loads the settings, shows the icon and starts the timer. From then on each timer
 * event polls for changed settings, samples load and free memory, lets the decision start a
 * recovery through Defragmem, and refreshes icon and hint. State carries the settings and samples
 * between these steps.
 */
#include "tray/Unit1.h"

#include "common/CpuLoadSampler.h"
#include "common/Settings.h"
#include "vcl/SysUtils.h"
#include "win32/Kernel.h"

#include <cmath>
#include <string>

namespace {

// Binds a member function to the form for events that pass only the sender. The closure holds a
// plain pointer, so the form must outlive whatever can raise the event; here those are components
// the form owns.
template <class F>
vcl::TNotifyEvent Handler(TForm1* form, F method)
{
    return [form, method](vcl::TComponent* sender) { (form->*method)(sender); };
}

}  // namespace

TForm1::TForm1(vcl::TComponent* AOwner) : vcl::TForm(AOwner, "TForm1")
{
    SetCaption("Pelmora");
    Timer1 = new vcl::TTimer(this);
    Timer1->Name = "Timer1";
    Timer1->SetEnabled(false);
    Timer1->OnTimer = Handler(this, &TForm1::Timer1Timer);
    PopupMenu1 = new vcl::TPopupMenu(this);
    PopupMenu1->Name = "PopupMenu1";
    // Must run before OnCreate is raised, because ReadData writes captions through the item
    // pointers that BuildMenu sets.
    BuildMenu();
    XWinReboot1 = new TXWinReboot(this);
    XWinReboot1->Name = "XWinReboot1";
    TrayIcon1 = new TNotifyAreaIcon(this);
    TrayIcon1->Name = "TrayIcon1";
    TrayIcon1->SetPopupMenu(PopupMenu1);
    vcl::TIcon mainIcon;
    mainIcon.LoadFromResourceName(nullptr, "MAINICON");
    TrayIcon1->SetIcon(&mainIcon);
    // This event has three parameters, so Handler does not fit. The flag is passed on by
    // reference, which lets the handler turn off the component's own default.
    TrayIcon1->OnDoubleClick = [this](vcl::TComponent* sender, vcl::TMouseButton button, bool& defaultAction) {
        TrayIcon1DoubleClick(sender, button, defaultAction);
    };
    TrayIcon1->SetShowApplication(true);
    TrayIcon1->Loaded();
    OnCreate = Handler(this, &TForm1::FormCreate);
    DoCreate();
}

void TForm1::BuildMenu()
{
    struct Item {
        vcl::TMenuItem** field;
        const char* name;
        const char* caption;
        void (TForm1::*handler)(vcl::TComponent*);
    };
    // Array order is menu order. The "8 MB", "4 MB" and "2 MB" captions are replaced by ReadData
    // before the icon becomes visible.
    const Item items[] = {
        {&RestartWindows1, "RestartWindows1", "Restart Windows", &TForm1::RestartWindows1Click},
        {&SuspendsWindows1, "SuspendsWindows1", "Suspend Windows", &TForm1::SuspendsWindows1Click},
        {&QuickShutdown1, "QuickShutdown1", "Shutdown Windows", &TForm1::QuickShutdown1Click},
        {&N1, "N1", "-", nullptr},
        {&ClearClipboard1, "ClearClipboard1", "Clear Clipboard", &TForm1::ClearClipboard1Click},
        {&N2, "N2", "-", nullptr},
        {&PopMenu1, "PopMenu1", "8 MB", &TForm1::PopMenu1Click},
        {&PopMenu2, "PopMenu2", "4 MB", &TForm1::PopMenu2Click},
        {&PopMenu3, "PopMenu3", "2 MB", &TForm1::PopMenu3Click},
        {&N3, "N3", "-", nullptr},
        {&Disable_PopMenu, "Disable_PopMenu", "Disable Pelmora", &TForm1::Disable_PopMenuClick},
        {&Open1, "Open1", "Open Pelmora ", &TForm1::Open1Click},
        {&Close1, "Close1", "Close Pelmora", &TForm1::Close1Click},
    };
    for (const Item& item : items) {
        auto* menuItem = new vcl::TMenuItem(PopupMenu1);
        menuItem->Name = item.name;
        menuItem->Caption = item.caption;
        // Separators have a null handler and keep an empty OnClick; binding the null would give
        // them an event that cannot be called.
        if (item.handler)
            menuItem->OnClick = Handler(this, item.handler);
        PopupMenu1->Items->Add(menuItem);
        *item.field = menuItem;
    }
}

void TForm1::FormCreate(vcl::TComponent*)
{
    State.InstallDir = settings::recordInstallDir();

    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx requires the structure's size to be set before the call.
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    State.TotalRamMB = settings::totalRamMB(status.ullTotalPhys);
    State.FreeRAM = settings::megabytes(status.ullAvailPhys);

    // Needs InstallDir and TotalRamMB from above, since both are passed to the settings load.
    ReadData();
    State.PeriodStart = 0;
    State.QuietSince = 0;
    TrayIcon1->SetVisible(true);
    // The application would be minimised here; its window is hidden already, so there is nothing to do.
    TrayIcon1->SetShowApplication(false);
    SetIdleIcon();
    // Last on purpose: if an earlier step throws, the timer stays off, and main takes a disabled
    // timer as a failed start-up.
    Timer1->SetEnabled(true);
}

void TForm1::ReadData()
{
    const settings::TraySettings s = settings::loadTraySettings(State.TotalRamMB, State.InstallDir);
    State.CpuCheckOff = s.cpuCheckOff;
    State.TargetFreeRAM = s.targetFreeRam;
    State.MinimumFreeRAM = s.minimumFreeRam;
    State.PeriodicAmount = s.periodicAmount;
    State.PeriodMinutes = s.periodMinutes;
    // Derived on every load so that it follows PeriodMinutes: 5 minutes give 300000.
    State.PeriodMs = State.PeriodMinutes * 60000;
    State.CpuThreshold = s.cpuThreshold;
    State.MenuAmount1 = s.menuAmount1;
    State.MenuAmount2 = s.menuAmount2;
    State.MenuAmount3 = s.menuAmount3;
    State.ClearClipboardFlag = s.clearClipboard;
    State.LevelIcon = s.levelIcon;
    State.RecoveryState = s.recoveryState;
    State.PlaySoundFlag = s.playSound;
    State.SoundFile = s.soundFile;

    // The caption names the action a click would take, not the current state. Both branches set
    // it, because a reload can switch either way.
    if (State.RecoveryState == 0) {
        SetResourceIcon("IconDisabled");
        Disable_PopMenu->Caption = "Enable Pelmora";
    } else {
        Disable_PopMenu->Caption = "Disable Pelmora";
    }
    PopMenu1->Caption = FreeUpCaption(State.MenuAmount1);
    PopMenu2->Caption = FreeUpCaption(State.MenuAmount2);
    PopMenu3->Caption = FreeUpCaption(State.MenuAmount3);
}

void TForm1::Timer1Timer(vcl::TComponent*)
{
    // If an exception leaves MonitorTick, the icon and hint are not refreshed in this tick.
    const WORD sampled = MonitorTick();
    // 7 and 8. Icon and hint, with the figure sampled before any recovery.
    SetIdleIcon();
    // An unchanged figure gives the stored text again, and the component then sends the shell
    // nothing.
    TrayIcon1->SetHint("Pelmora (" + std::to_string(sampled) + " MB)");
}

WORD TForm1::MonitorTick()
{
    // 1. Settings poll. The flag is cleared before the load, so that an Apply landing during the load
    // raises it again and is loaded on the next tick rather than lost. A store that cannot be written is
    // reported once, not every second.
    try {
        if (settings::pollUpdate()) {
            settings::clearUpdate();
            ReadData();
        }
        // Reached only when the poll and any reload succeeded, so a later failure is shown again.
        m_pollErrorShown = false;
    } catch (const std::exception& e) {
        if (!m_pollErrorShown) {
            m_pollErrorShown = true;
            vcl::Application->ShowException(e);
        }
    }

    // 2. Processor load: a failed sample counts as a quiet processor.
    if (State.CpuCheckOff == 0) {
        // The load is kept as a whole percentage: 0.374 becomes 37. With CpuCheckOff nonzero no
        // sample is taken and CpuLoad keeps its last value.
        try {
            TakeCpuSample();
            State.CpuLoad = std::nearbyint(ProcessorLoad(0) * 100);
        } catch (...) {
            State.CpuLoad = 0;
        }
    }

    // 3. Free memory.
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    State.FreeRAM = settings::megabytes(status.ullAvailPhys);
    const WORD sampled = State.FreeRAM;

    // 4 to 6. The decision.
    tray::DecideRecovery(State, GetTickCount(), [this](std::int32_t amount) { Defragmem(amount); });
    return sampled;
}

std::string FreeUpCaption(double Amount)
{
    return "Free up " + vcl::FloatToStr(Amount) + " MB";
}
