// Icons, bitmaps and system colours: the user32 and gdi32 calls that make and load icons. Icon and
// bitmap handles are small numbers that the layer maps to images of this process.
#pragma once

#include "win32/WinTypes.h"

using COLORREF = DWORD;  // 0x00BBGGRR

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
using PICONINFO = ICONINFO*;

// GetSysColor indexes.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;

// The program's own module: the instance its resources are loaded from.
extern const HINSTANCE HInstance;

// A new icon from a mask and a colour bitmap (fIcon true, hot spot ignored): it holds its own copies
// of both, so the bitmaps may be freed at once. Where the mask is black the icon shows the colour
// bitmap; where it is white the icon is transparent. NULL when a bitmap is missing or the two differ
// in size. The caller frees the icon with DestroyIcon.
HICON CreateIconIndirect(PICONINFO piconinfo);
// The program's icon resource of this name (case does not matter; `hInstance` is HInstance or NULL,
// the program being the only module) at the standard icon size
// (SM_CXICON x SM_CYICON): the image of that size when the resource has one, otherwise its largest
// image scaled. A shared icon: every call returns the same handle, and DestroyIcon leaves it alone.
// NULL when there is no such resource.
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
// Frees an icon made by CreateIconIndirect; a shared icon stays. FALSE for an unknown handle.
BOOL DestroyIcon(HICON hIcon);
// The desktop's colour for this element, 0x00BBGGRR; 0 for an unknown index.
DWORD GetSysColor(int nIndex);
