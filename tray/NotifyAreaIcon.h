// TNotifyAreaIcon: the component that puts one icon with a hint into the taskbar's notification area,
// turns the mouse messages the shell sends for it into events, opens a popup menu on a right click,
// and hides or shows the application's taskbar button. It knows nothing of what the program shows.
#pragma once

#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"
#include "win32/Window.h"

#include <functional>
#include <string>

// `DefaultAction` starts true; a handler sets it false to keep the component from its own default.
using TNotifyAreaClickEvent =
    std::function<void(vcl::TComponent* Sender, vcl::TMouseButton Button, bool& DefaultAction)>;
using TNotifyAreaMouseButtonEvent = std::function<void(vcl::TComponent* Sender, vcl::TMouseButton Button)>;

class TNotifyAreaIcon : public vcl::TComponent {
public:
    // Nothing reaches the shell until Visible becomes true.
    explicit TNotifyAreaIcon(vcl::TComponent* AOwner);
    // Takes the icon out of the notification area if it is there, and frees the hidden window and the
    // icon object. The popup menu is the owner's and stays.
    ~TNotifyAreaIcon() override;

    // Applies ShowApplication again once the owner has set everything up.
    void Loaded() override;

    // Published properties.
    //
    // When the shell is told what:
    //   Visible false -> true                      NIM_ADD
    //   Visible true -> false, or freed if true    NIM_DELETE
    //   Visible set to its current value           nothing
    //   Hint set to a text other than the stored   NIM_MODIFY (cutting the stored hint to 63 characters)
    //   Hint set to the stored text                nothing
    //   Icon written, or its image or handle set   NIM_MODIFY
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    vcl::TIcon* Icon() const { return FIcon; }
    // Copies the image into the component's own icon object (which then tells the shell).
    void SetIcon(const vcl::TIcon* Value);
    vcl::TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(vcl::TPopupMenu* Value) { FPopupMenu = Value; }
    // Design-time only: there is no form designer here, so it never changes what the icon does.
    bool ShowAtDesignTime() const { return FShowAtDesignTime; }
    void SetShowAtDesignTime(bool Value) { FShowAtDesignTime = Value; }
    // One value for the whole program, shared by every instance: whether the application's window
    // (its taskbar button) and main form are shown.
    bool ShowApplication() const;
    void SetShowApplication(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

    TNotifyAreaClickEvent OnClick;
    TNotifyAreaClickEvent OnDoubleClick;
    TNotifyAreaMouseButtonEvent OnMouseDown;
    vcl::TNotifyEvent OnMouseMove;
    TNotifyAreaMouseButtonEvent OnMouseUp;

protected:
    // Forgets the popup menu when it is freed.
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

    // Every release is a click. A right click opens the popup menu, a left double-click shows the
    // application, unless the handler says otherwise.
    virtual void Click(vcl::TMouseButton Button);
    virtual void DoubleClick(vcl::TMouseButton Button);
    virtual void MouseDown(vcl::TMouseButton Button);
    virtual void MouseMove();
    virtual void MouseUp(vcl::TMouseButton Button);

    // Passes the icon, the hint and the callback to the shell with NIM_ADD, NIM_MODIFY or NIM_DELETE;
    // the stored hint becomes what went to the shell.
    void NotifyShell(DWORD Message);
    void IconChanged(vcl::TGraphic* Sender);
    // The hidden window's handler: the shell's callback message (WM_USER, the mouse message in LParam)
    // becomes the events; every other message goes to DefWindowProcA.
    void WndProc(vcl::TMessage& Message);
    // Opens the popup menu above and to the left of the mouse pointer, its top right corner raised
    // by the height of its items, and returns when it has closed.
    void PopupAtCursor();

private:
    std::string FHint;
    vcl::TIcon* FIcon = nullptr;
    vcl::TPopupMenu* FPopupMenu = nullptr;
    bool FShowAtDesignTime = false;
    bool FVisible = false;
    HWND FWindowHandle = nullptr;
};
