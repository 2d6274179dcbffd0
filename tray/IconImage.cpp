// The tray icon's images: the four resources and the level icon drawn from the free megabytes.
#include "tray/Unit1.h"

#include "vcl/Graphics.h"
#include "win32/Gdi.h"
#include "win32/Window.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

// Figures of 1000 MB and more in gigabytes, short enough to fit inside the icon: one decimal below
// 10 GB, whole from there on.
// | free MB | text   |
// | 1000    | "1.0G" |
// | 1536    | "1.5G" |
// | 10188   | "9.9G" |   (9.949 GB: the tenths round down)
// | 10189   | "10G"  |   (9.950 GB rounds to ten)
// | 21760   | "21G"  |
// | 65535   | "64G"  |
std::string gigabytes(WORD freeRam)
{
    const long tenths = std::lround(freeRam * 10.0 / 1024.0);
    if (tenths < 100)
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "G";
    return std::to_string(std::lround(freeRam / 1024.0)) + "G";
}

}  // namespace

void TForm1::CreateIcon(WORD Busy)
{
    const int W = GetSystemMetrics(SM_CXICON);
    const int H = GetSystemMetrics(SM_CYICON);

    vcl::TBitmap mask;
    mask.SetMonochrome(true);
    mask.SetSize(W, H);
    mask.Canvas->Brush->Color = vcl::clWhite;
    mask.Canvas->FillRect(vcl::Rect(0, 0, W, H));
    mask.Canvas->Pen->Color = vcl::clBlack;
    mask.Canvas->Brush->Color = vcl::clBlack;
    mask.Canvas->Rectangle(0, 0, W, H);

    vcl::TBitmap image;
    image.SetSize(W, H);
    image.Canvas->Brush->Color = vcl::clBlack;
    image.Canvas->FillRect(vcl::Rect(0, 0, W, H));
    image.Canvas->Pen->Color = vcl::clBtnFace;
    image.Canvas->Brush->Color = vcl::clBtnFace;
    image.Canvas->Rectangle(0, 0, W, H);

    image.Canvas->Font->Name = "MS Serif";
    // The figure's text and its left edge; figures past three digits in gigabytes, centred.
    const WORD free = State.FreeRAM;
    std::string text = std::to_string(free);
    int x = 8;
    const bool gigabyte = free >= 1000;
    if (free >= 10 && free < 100)
        x = 4;
    else if (free >= 100 && free < 1000)
        text = "." + text, x = -2;
    else if (gigabyte)
        text = gigabytes(free);
    // The usual 17 points where the text keeps inside the icon, else the largest size that does: a
    // figure never runs past the right edge (in this font ".999" at 17 points would lose half its last
    // digit), and gigabytes also keep off the outermost columns. The size found for a text is kept: it
    // is asked for again every second.
    static std::map<std::pair<std::string, int>, int> fitted;
    auto [it, isNew] = fitted.try_emplace({text, W}, 17);
    int& size = it->second;
    image.Canvas->Font->Size = size;
    if (isNew) {
        const int room = gigabyte ? W - 2 : W - x;
        while (size > 6 && image.Canvas->TextWidth(text) > room)
            image.Canvas->Font->Size = --size;
    }
    int y = 0;
    if (gigabyte) {
        x = (W - image.Canvas->TextWidth(text) + 1) / 2;
        y = std::max(0, (H - 8 - image.Canvas->TextHeight(text)) / 2);
    }
    image.Canvas->TextOut(x, y, text);

    image.Canvas->Pen->Color = vcl::clBlack;
    image.Canvas->Brush->Color = Busy == 0 ? vcl::clLime : vcl::clYellow;
    image.Canvas->Rectangle(0, H - 8, W, H);

    ICONINFO info{};
    info.fIcon = TRUE;
    info.xHotspot = 0;
    info.yHotspot = 0;
    info.hbmMask = mask.Handle();
    info.hbmColor = image.Handle();
    vcl::TIcon icon;
    icon.SetHandle(CreateIconIndirect(&info));
    TrayIcon1->SetIcon(&icon);
}

void TForm1::SetResourceIcon(const char* Name)
{
    vcl::TIcon icon;
    icon.LoadFromResourceName(nullptr, Name);
    TrayIcon1->SetIcon(&icon);
}

// | rule | enabled, level icon | enabled, plain | disabled         | other state |
// | idle | level, green bar    | IconEnabled    | IconDisabled     | unchanged   |
// | busy | level, yellow bar   | IconEnabledBusy| IconDisabledBusy | unchanged   |
void TForm1::SetIdleIcon()
{
    if (State.RecoveryState == 1) {
        if (State.LevelIcon == 1)
            CreateIcon(0);
        else
            SetResourceIcon("IconEnabled");
    } else if (State.RecoveryState == 0) {
        SetResourceIcon("IconDisabled");
    }
}

void TForm1::SetBusyIcon()
{
    if (State.RecoveryState == 1) {
        if (State.LevelIcon == 1)
            CreateIcon(1);
        else
            SetResourceIcon("IconEnabledBusy");
    } else if (State.RecoveryState == 0) {
        SetResourceIcon("IconDisabledBusy");
    }
}
