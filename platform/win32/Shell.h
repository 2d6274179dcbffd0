// The shell32 notification-area call: one icon with a hint in the taskbar's notification area, its
// mouse activity reported to a window as callback messages.
#pragma once

#include "win32/WinTypes.h"

#include <cstdint>

// Handles inside the record are 32 bits wide, as on the platform the record comes from; this layer's
// handles are small numbers, so nothing is lost.
template <class H>
struct Handle32 {
    std::uint32_t value;  // left trivial, so the record stays a plain one: zero it with {}
    Handle32() = default;
    Handle32(H h) : value(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h))) {}
    operator H() const { return reinterpret_cast<H>(static_cast<std::uintptr_t>(value)); }
};

struct NOTIFYICONDATAA {
    DWORD cbSize;  // 88
    Handle32<HWND> hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    Handle32<HICON> hIcon;
    char szTip[64];
};
using PNOTIFYICONDATAA = NOTIFYICONDATAA*;
static_assert(sizeof(NOTIFYICONDATAA) == 88);

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;

inline constexpr UINT NIF_MESSAGE = 0x1;
inline constexpr UINT NIF_ICON = 0x2;
inline constexpr UINT NIF_TIP = 0x4;

// NIM_ADD puts the icon (hWnd, uID) into the notification area, NIM_MODIFY changes the parts that
// uFlags names, NIM_DELETE takes it out. The hint is szTip up to its first zero byte, at most 63
// characters. Mouse activity on the icon reaches hWnd as uCallbackMessage with uID in wParam and the
// mouse message (WM_LBUTTONDOWN ...) in lParam. FALSE when the shell refuses: no notification area
// (the icon is then simply not shown), an icon added twice or unknown, a record whose cbSize is not 88.
BOOL Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData);
