// The framework's graphics: colours, fonts, pens and brushes, bitmaps with a drawing surface (canvas)
// that paints as the platform's GDI does, pixel for pixel where it matters (rectangles without their
// right and bottom edges, lines without their last point, unsmoothed text), and icons.
#pragma once

#include "vcl/Classes.h"
#include "vcl/Native.h"
#include "win32/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace platform::gdi {
struct BitmapPixels;
}

namespace vcl {

// 0x00BBGGRR, or a system colour: 0x80000000 | the GetSysColor index.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;

// The colour itself (0x00BBGGRR): system colours resolved through GetSysColor, the others unchanged.
TColor ColorToRGB(TColor Color);

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};
inline TRect Rect(int Left, int Top, int Right, int Bottom) { return TRect{Left, Top, Right, Bottom}; }

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = std::set<TFontStyle>;
enum TPenStyle { psSolid, psClear };
enum TBrushStyle { bsSolid, bsClear };

// A font by its Windows name; it is drawn with the installed font that stands in for that name
// (qtFontFamily). Size is in points; the character height in pixels follows from PixelsPerInch.
class TFont {
public:
    std::string Name = "MS Sans Serif";
    int Size = 8;
    TColor Color = clWindowText;
    TFontStyles Style;
    int PixelsPerInch = 96;

    // The character height in pixels, negative as the platform stores it: -(Size x PixelsPerInch / 72),
    // rounded (17 points at 96 pixels per inch: -23).
    int Height() const;
};

// Lines and outlines: one pixel wide.
class TPen {
public:
    TColor Color = clBlack;
    TPenStyle Style = psSolid;
};

// Fills, and the background of text.
class TBrush {
public:
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// The drawing surface of a bitmap. Coordinates are pixels from the top left corner; whatever falls
// outside the bitmap is cut off. On a monochrome bitmap every colour is drawn as black or white,
// whichever is nearer.
class TCanvas {
public:
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont* const Font;
    TPen* const Pen;
    TBrush* const Brush;

    // The rectangle's inside, right and bottom edges excluded, in the brush's colour.
    void FillRect(const TRect& Rect);
    // A one-pixel outline in the pen's colour on the rectangle's edges (the right and bottom edges
    // excluded: columns X1 and X2 - 1, rows Y1 and Y2 - 1), the inside in the brush's colour.
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void MoveTo(int X, int Y);
    // A line from the pen position to (X, Y), that point excluded; the pen position becomes (X, Y).
    void LineTo(int X, int Y);
    POINT PenPos() const { return m_penPos; }
    // The text with its character cell's top left corner at (X, Y), in the font's colour, without
    // smoothing; with a solid brush the cell's background is filled with the brush's colour first.
    // The pen position moves to the text's end.
    // On an icon-sized surface, the same drawing as the last one (same surface before it, place, text,
    // font, colours as they land) hands back the pixels it made without drawing again.
    void TextOut(int X, int Y, const std::string& Text);
    int TextWidth(const std::string& Text) const;
    int TextHeight(const std::string& Text) const;
    // The pixel's colour (0x00BBGGRR), or -1 outside the bitmap.
    TColor Pixels(int X, int Y) const;
    void SetPixel(int X, int Y, TColor Color);

    // For tests: how many text drawings the canvases of this process have made (handed-back ones not
    // counted).
    static std::uint64_t TextDrawings();

private:
    friend class TBitmap;
    explicit TCanvas(platform::gdi::BitmapPixels& target);

    // The RGB32 pixel for a colour, as it lands on this surface.
    std::uint32_t pixelFor(TColor color) const;
    // Fills and notes the fill among the bitmap's drawing steps (unless `record` is false).
    void fill(int x1, int y1, int x2, int y2, std::uint32_t pixel, bool record = true);
    void recordText(int X, int Y, const std::string& Text, int width);
    void plot(int x, int y, std::uint32_t pixel);
    // Draws the text with the font; returns its width.
    int drawText(int X, int Y, const std::string& Text);

    platform::gdi::BitmapPixels& m_target;
    TFont m_font;
    TPen m_pen;
    TBrush m_brush;
    POINT m_penPos{0, 0};
};

class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    // Raised whenever the image changes.
    std::function<void(TGraphic* Sender)> OnChange;

protected:
    void Changed();
};

// A bitmap in the screen's format (24-bit colour), or monochrome. New pixels are white.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    void SetWidth(int Value);
    void SetHeight(int Value);
    void SetSize(int AWidth, int AHeight);
    bool Monochrome() const;
    // Turns the pixels into black and white (or lets later drawing use colours again).
    void SetMonochrome(bool Value);

    TCanvas* const Canvas;

    // The bitmap's handle, for the platform's calls (CreateIconIndirect); valid while the bitmap lives.
    HBITMAP Handle();
    const native::Image& Image() const;

private:
    explicit TBitmap(std::shared_ptr<platform::gdi::BitmapPixels> pixels);

    std::shared_ptr<platform::gdi::BitmapPixels> m_pixels;
    HBITMAP m_handle = nullptr;
};

// An icon: an image with a transparent background behind an icon handle. Icons that are assigned to
// one another share the handle; it is freed (DestroyIcon) when the last of them lets it go.
class TIcon : public TGraphic {
public:
    TIcon();
    ~TIcon() override;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;

    HICON Handle() const;
    // The icon takes the handle over (and frees its previous one, unless other icons share it).
    void SetHandle(HICON Value);
    // Shares `Source`'s image; a null source empties the icon.
    void Assign(const TIcon* Source);
    // The program's icon resource of this name (LoadIconA); raises "Resource <name> not found".
    void LoadFromResourceName(HINSTANCE Instance, const std::string& ResName);

    // The image with its alpha channel; a null image when empty.
    native::Image Image() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_image;
};

}  // namespace vcl
