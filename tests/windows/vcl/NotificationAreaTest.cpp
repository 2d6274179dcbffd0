// The shell's notification area through our Shell_NotifyIconA: an icon is known once added, whether the
// shell holds it (there is a tray) or not (none, as in the tests' headless Wine), so a second add is
// refused and an unknown icon cannot be changed or taken out.
#include "DesktopMachine.h"

#include "vcl/Graphics.h"
#include "win32/Gdi.h"
#include "win32/Shell.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(NotificationArea, AnIconIsAddedOnceAndOnlyAKnownOneChangesOrGoes)
{
    testing_windows::DesktopMachine machine;
    const HWND window = platform::createWindow("TPUtilWindow", "", nullptr);
    vcl::TBitmap mask, colour;
    mask.SetSize(16, 16);
    colour.SetSize(16, 16);
    mask.Canvas->Brush->Color = vcl::clBlack;
    mask.Canvas->FillRect(vcl::Rect(0, 0, 16, 16));
    ICONINFO info{TRUE, 0, 0, mask.Handle(), colour.Handle()};
    const HICON icon = CreateIconIndirect(&info);

    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = 0;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_USER;
    data.hIcon = icon;
    std::strcpy(data.szTip, "Pelmora (42 MB)");

    NOTIFYICONDATAA other = data;
    other.uID = 7;
    EXPECT_EQ(Shell_NotifyIconA(NIM_MODIFY, &other), FALSE);
    EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, &other), FALSE);

    Shell_NotifyIconA(NIM_ADD, &data);
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), FALSE) << "already there";
    Shell_NotifyIconA(NIM_DELETE, &data);
    EXPECT_EQ(Shell_NotifyIconA(NIM_MODIFY, &data), FALSE) << "gone";
    EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, &data), FALSE);

    DestroyIcon(icon);
    platform::destroyWindow(window);
}

}  // namespace
