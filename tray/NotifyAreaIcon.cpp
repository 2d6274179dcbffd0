#include "tray/NotifyAreaIcon.h"

#include "vcl/Forms.h"
#include "win32/Shell.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The value of every instance's ShowApplication: one per program.
bool ApplicationShown = false;

// The module's start, once per program and before the first instance does anything: the program
// starts without a taskbar button. It runs with the first instance, made with the main form, by
// which time the application has its window.
void ModuleStart()
{
    static const bool started = [] {
        ApplicationShown = false;
        ShowWindow(vcl::Application->Handle, SW_HIDE);
        return true;
    }();
    (void)started;
}

}  // namespace

TNotifyAreaIcon::TNotifyAreaIcon(vcl::TComponent* AOwner) : vcl::TComponent(AOwner)
{
    ModuleStart();
    FIcon = new vcl::TIcon;
    FIcon->OnChange = [this](vcl::TGraphic* Sender) { IconChanged(Sender); };
    FWindowHandle = vcl::AllocateHWnd([this](vcl::TMessage& Message) { WndProc(Message); });
}

TNotifyAreaIcon::~TNotifyAreaIcon()
{
    SetVisible(false);
    vcl::DeallocateHWnd(FWindowHandle);
    delete FIcon;
}

void TNotifyAreaIcon::Loaded()
{
    vcl::TComponent::Loaded();
    SetShowApplication(ApplicationShown);
}

void TNotifyAreaIcon::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation)
{
    vcl::TComponent::Notification(AComponent, Operation);
    if (Operation == vcl::opRemove && AComponent == FPopupMenu)
        FPopupMenu = nullptr;
}

// --- Properties ----------------------------------------------------------------------------------

void TNotifyAreaIcon::SetHint(const std::string& Value)
{
    // Compared with the hint as stored, which is cut to 63 characters once it has gone to the shell:
    // a longer text differs every time and goes to the shell on every write.
    if (Value == FHint)
        return;
    FHint = Value;
    NotifyShell(NIM_MODIFY);
}

void TNotifyAreaIcon::SetIcon(const vcl::TIcon* Value) { FIcon->Assign(Value); }

bool TNotifyAreaIcon::ShowApplication() const { return ApplicationShown; }

void TNotifyAreaIcon::SetShowApplication(bool Value)
{
    vcl::Application->ShowMainForm = Value;
    ShowWindow(vcl::Application->Handle, Value ? SW_SHOW : SW_HIDE);
    if (vcl::Application->MainForm)
        vcl::Application->MainForm->SetVisible(Value);
    SetForegroundWindow(vcl::Application->Handle);
    ApplicationShown = Value;
}

void TNotifyAreaIcon::SetVisible(bool Value)
{
    if (Value != FVisible)
        NotifyShell(Value ? NIM_ADD : NIM_DELETE);
    FVisible = Value;
}

// --- The shell -----------------------------------------------------------------------------------

void TNotifyAreaIcon::NotifyShell(DWORD Message)
{
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof(NOTIFYICONDATAA);
    data.hWnd = FWindowHandle;
    data.uID = 0;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_USER;
    data.hIcon = FIcon->Empty() ? vcl::Application->Icon->Handle() : FIcon->Handle();
    const std::size_t length = std::min(FHint.size(), sizeof data.szTip - 1);
    std::memcpy(data.szTip, FHint.data(), length);
    data.szTip[length] = '\0';
    // What went to the shell, which also ends at a zero byte inside the hint.
    FHint = data.szTip;
    // The shell's answer changes nothing: a refused icon still counts as visible.
    Shell_NotifyIconA(Message, &data);
}

void TNotifyAreaIcon::IconChanged(vcl::TGraphic*) { NotifyShell(NIM_MODIFY); }

void TNotifyAreaIcon::WndProc(vcl::TMessage& Message)
{
    if (Message.Msg != WM_USER) {
        Message.Result = DefWindowProcA(FWindowHandle, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    switch (Message.LParam) {
    case WM_MOUSEMOVE: MouseMove(); break;
    case WM_LBUTTONDOWN: MouseDown(vcl::mbLeft); break;
    case WM_LBUTTONUP: MouseUp(vcl::mbLeft); break;
    case WM_LBUTTONDBLCLK: DoubleClick(vcl::mbLeft); break;
    case WM_RBUTTONDOWN: MouseDown(vcl::mbRight); break;
    case WM_RBUTTONUP: MouseUp(vcl::mbRight); break;
    case WM_RBUTTONDBLCLK: DoubleClick(vcl::mbRight); break;
    case WM_MBUTTONDOWN: MouseDown(vcl::mbMiddle); break;
    case WM_MBUTTONUP: MouseUp(vcl::mbMiddle); break;
    case WM_MBUTTONDBLCLK: DoubleClick(vcl::mbMiddle); break;
    default: break;
    }
}

// --- Events --------------------------------------------------------------------------------------

void TNotifyAreaIcon::MouseDown(vcl::TMouseButton Button)
{
    if (OnMouseDown)
        OnMouseDown(this, Button);
}

void TNotifyAreaIcon::MouseMove()
{
    if (OnMouseMove)
        OnMouseMove(this);
}

void TNotifyAreaIcon::MouseUp(vcl::TMouseButton Button)
{
    // Where and when the button went down does not matter: every release is a click.
    Click(Button);
    if (OnMouseUp)
        OnMouseUp(this, Button);
}

void TNotifyAreaIcon::Click(vcl::TMouseButton Button)
{
    bool DefaultAction = true;
    if (OnClick)
        OnClick(this, Button, DefaultAction);
    if (Button == vcl::mbRight && DefaultAction)
        PopupAtCursor();
}

void TNotifyAreaIcon::DoubleClick(vcl::TMouseButton Button)
{
    bool DefaultAction = true;
    if (OnDoubleClick)
        OnDoubleClick(this, Button, DefaultAction);
    if (Button == vcl::mbLeft && DefaultAction)
        SetShowApplication(true);
}

void TNotifyAreaIcon::PopupAtCursor()
{
    if (!FPopupMenu)
        return;
    POINT P{0, 0};
    GetCursorPos(&P);
    FPopupMenu->Alignment = vcl::paRight;
    SetForegroundWindow(FWindowHandle);
    // Separators count as whole items.
    FPopupMenu->Popup(P.x, P.y - GetSystemMetrics(SM_CYMENUSIZE) * FPopupMenu->Items->Count());
    PostMessageA(FWindowHandle, WM_NULL, 0, 0);
}
