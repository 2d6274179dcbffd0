// Window messages: the windows of this process that receive messages (hidden utility windows, the
// application's window), and the user32 functions that send, post, show and activate, read the mouse
// pointer and the system metrics. Main thread only. A posted message goes through the Qt event loop
// and is delivered on the main thread in the order of posting, while a loop runs (the program's or a
// modal one: a popup menu, a message box).
#pragma once

#include "win32/WinTypes.h"

#include <functional>
#include <string>

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;

// ShowWindow commands (SW_SHOWNORMAL, 1, is with WinExec in Process.h).
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// GetSystemMetrics indexes.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CXMENUSIZE = 54;
inline constexpr int SM_CYMENUSIZE = 55;

// Runs the window's handler at once and returns its result; 0 for a window that does not exist.
// An exception from the handler reaches the caller.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Queues the message for the window; FALSE for a window that does not exist. A message whose window
// is gone by the time of delivery is dropped. An exception from the handler goes to the application
// object's standard error report, as one from any event handler does.
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The default handling of a message no handler wants: nothing, result 0.
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Shows (SW_SHOW, SW_SHOWNORMAL) or hides (SW_HIDE) the window; nonzero when it was visible before.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
// Makes the window the foreground window (raising it, for one that is drawn); FALSE for a window
// that does not exist.
BOOL SetForegroundWindow(HWND hWnd);
// The window last brought to the foreground in this process, or NULL.
HWND GetForegroundWindow();
// The mouse pointer's position in screen pixels; FALSE (and `lpPoint` untouched) when it cannot be
// read.
BOOL GetCursorPos(LPPOINT lpPoint);
// The metric in pixels, 0 for an index the machine does not know. SM_CYMENUSIZE is the height of one
// item of the popup menu as it is drawn.
int GetSystemMetrics(int nIndex);

namespace platform {

// The handler of a window of this process.
using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// What showing and activating a window does beyond its state here (a drawn window shows itself).
struct WindowHooks {
    std::function<void(bool visible)> show;
    std::function<void()> activate;
};

// Makes a window of this process, hidden. Its handle is a small number unique in the process, never
// reused. Windows that must be found by class and caption from other processes are registered in the
// machine's WindowList besides; these are not.
HWND createWindow(const std::string& className, const std::string& caption, WindowProc proc,
                  WindowHooks hooks = {});
// Destroys the window; its queued messages are dropped.
void destroyWindow(HWND window);

// The application's window: hidden, top-level, the one that carries the program's taskbar button on
// the platform the programs were written for. Made on first use, lives as long as the process.
HWND applicationWindow();

}  // namespace platform

namespace vcl {

// A window message as the framework hands it to a method.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};
using TWndMethod = std::function<void(TMessage& Message)>;

// A hidden utility window whose messages go to `Method`; freed with DeallocateHWnd.
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);

}  // namespace vcl
