// The canvas paints by our own rules on Windows as on Linux, pixel for pixel (rectangles without their
// right and bottom edges, lines without their last point), text comes from the system's GDI without
// smoothing, and icons drawn for a 16-pixel panel show their figure in our pixel font.
#include "DesktopMachine.h"

#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"
#include "win32/Gdi.h"
#include "win32/Window.h"
#include "win32/windows/GdiObjects.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// Each drawing starts on a surface of one sentinel colour, and a pixel counts as touched once it
// differs from it. A test that draws in the sentinel colour itself would therefore see nothing.
class CanvasTest : public ::testing::Test {
protected:
    static constexpr TColor Sentinel = 0x00BDBDBD;

    // Also called in the middle of a test to wipe the surface. It leaves the brush at the sentinel
    // colour and the pen as it was, so a brush colour must be set again before the next fill.
    void SetUp() override
    {
        bitmap.SetSize(12, 10);
        bitmap.Canvas->Brush->Color = Sentinel;
        bitmap.Canvas->FillRect(Rect(0, 0, 12, 10));
    }
    // Positions are kept as "x,y" text, so a failed comparison prints them readably.
    std::set<std::string> touched() const
    {
        std::set<std::string> out;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                if (bitmap.Canvas->Pixels(x, y) != Sentinel)
                    out.insert(std::to_string(x) + "," + std::to_string(y));
        return out;
    }
    // The right and bottom edges are left out, as in Rect: box(2, 3, 5, 7) is columns 2 to 4 and
    // rows 3 to 6, 12 pixels.
    static std::set<std::string> box(int x1, int y1, int x2, int y2)
    {
        std::set<std::string> out;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                out.insert(std::to_string(x) + "," + std::to_string(y));
        return out;
    }

    // Must stay ahead of the bitmap: members are built in this order and destroyed in reverse, so
    // the machine is in place for the bitmap's whole life.
    testing_windows::DesktopMachine machine;
    TBitmap bitmap;
};

TEST_F(CanvasTest, FillsRectanglesAndLinesAsOnEveryPlatform)
{
    bitmap.Canvas->Brush->Color = clLime;
    bitmap.Canvas->FillRect(Rect(2, 3, 5, 7));
    EXPECT_EQ(touched(), box(2, 3, 5, 7));

    SetUp();
    bitmap.Canvas->Pen->Color = clBlack;
    bitmap.Canvas->Brush->Color = clLime;
    // The pen draws the frame just inside the excluded edges, so its last column is 11 and its
    // last row 9; the brush fills the rest.
    bitmap.Canvas->Rectangle(0, 2, 12, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            TColor expected = Sentinel;
            if (y >= 2)
                expected = (y == 2 || y == 9 || x == 0 || x == 11) ? clBlack : clLime;
            ASSERT_EQ(bitmap.Canvas->Pixels(x, y), expected) << x << "," << y;
        }

    SetUp();
    bitmap.Canvas->Pen->Color = clRed;
    bitmap.Canvas->MoveTo(1, 1);
    bitmap.Canvas->LineTo(5, 1);
    bitmap.Canvas->LineTo(5, 4);
    bitmap.Canvas->LineTo(2, 7);
    // Each line leaves out its end, which the next one draws as its start: 1,1 to 4,1, then 5,1 to
    // 5,3, then 5,4, 4,5 and 3,6. Only the final point 2,7 stays untouched.
    EXPECT_EQ(touched(), (std::set<std::string>{"1,1", "2,1", "3,1", "4,1", "5,1", "5,2", "5,3", "5,4", "4,5",
                                                "3,6"}));
    EXPECT_EQ(bitmap.Canvas->Pixels(-1, 0), -1);
    EXPECT_EQ(bitmap.Canvas->Pixels(12, 0), -1);

    // On a monochrome bitmap a colour turns into black or white: dark navy becomes black and
    // bright yellow white.
    bitmap.SetMonochrome(true);
    bitmap.Canvas->Brush->Color = clNavy;
    bitmap.Canvas->FillRect(Rect(0, 0, 6, 10));
    bitmap.Canvas->Brush->Color = clYellow;
    bitmap.Canvas->FillRect(Rect(6, 0, 12, 10));
    EXPECT_EQ(bitmap.Canvas->Pixels(0, 0), clBlack);
    EXPECT_EQ(bitmap.Canvas->Pixels(11, 9), clWhite);
}

TEST_F(CanvasTest, TextIsTheSystemsUnsmoothedOnTheBrushWithinItsCell)
{
    TBitmap b;
    b.SetSize(40, 32);
    b.Canvas->Brush->Color = clWhite;
    b.Canvas->FillRect(Rect(0, 0, 40, 32));
    b.Canvas->Font->Name = "MS Serif";
    b.Canvas->Font->Size = 17;
    b.Canvas->Font->Color = clBlack;
    // Set after the white fill, so the text's cell shows up in silver and everything outside it
    // must still be white.
    b.Canvas->Brush->Color = clSilver;
    const int width = b.Canvas->TextWidth("42");
    const int height = b.Canvas->TextHeight("42");
    ASSERT_GT(width, 10);
    ASSERT_GE(height, 20);
    b.Canvas->TextOut(4, 0, "42");
    EXPECT_EQ(b.Canvas->PenPos().x, 4 + width);
    int ink = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 40; ++x) {
            const TColor c = b.Canvas->Pixels(x, y);
            const bool inCell = x >= 4 && x < 4 + width && y < height;
            if (!inCell) {
                ASSERT_EQ(c, clWhite) << x << "," << y;
                continue;
            }
            // Smoothed text would have shades between the two colours, so just silver and black
            // may occur in the cell.
            ASSERT_TRUE(c == clSilver || c == clBlack) << x << "," << y << " has " << std::hex << c;
            ink += c == clBlack;
        }
    // Keeps a cell filled with silver but without any figure from passing.
    EXPECT_GT(ink, 20);

    // The same drawing on an icon-sized surface again hands its pixels back without drawing.
    const auto before = TCanvas::TextDrawings();
    // The count was read after the first drawing. Text, font, size, colours and starting surface
    // are all repeated here, so the count must stand still and the images be equal.
    TBitmap again;
    again.SetSize(40, 32);
    again.Canvas->Brush->Color = clWhite;
    again.Canvas->FillRect(Rect(0, 0, 40, 32));
    again.Canvas->Font->Name = "MS Serif";
    again.Canvas->Font->Size = 17;
    again.Canvas->Font->Color = clBlack;
    again.Canvas->Brush->Color = clSilver;
    again.Canvas->TextOut(4, 0, "42");
    EXPECT_EQ(TCanvas::TextDrawings(), before);
    EXPECT_TRUE(again.Image() == b.Image());
}

// The level icon as the tray monitor draws it at 32 pixels: button face above a lime bar, the figure
// in 17-point "MS Serif"; the mask all black (opaque).
HICON levelIcon(const std::string& figure)
{
    constexpr int W = 32, H = 32;
    TBitmap mask;
    mask.SetMonochrome(true);
    mask.SetSize(W, H);
    mask.Canvas->Brush->Color = clBlack;
    mask.Canvas->FillRect(Rect(0, 0, W, H));
    TBitmap image;
    image.SetSize(W, H);
    // Pen and brush share one colour, so the frame does not show.
    image.Canvas->Pen->Color = clBtnFace;
    image.Canvas->Brush->Color = clBtnFace;
    image.Canvas->Rectangle(0, 0, W, H);
    image.Canvas->Font->Name = "MS Serif";
    int size = 17;
    image.Canvas->Font->Size = size;
    // The font shrinks a point at a time until the figure leaves two columns free, but not below 6
    // points, where it is taken even if still too wide.
    while (size > 6 && image.Canvas->TextWidth(figure) > W - 2)
        image.Canvas->Font->Size = --size;
    // The + 1 gives an odd spare column to the left: a figure 21 wide leaves 11 and starts at 6.
    image.Canvas->TextOut((W - image.Canvas->TextWidth(figure) + 1) / 2, 0, figure);
    image.Canvas->Pen->Color = clBlack;
    image.Canvas->Brush->Color = clLime;
    // Drawn last, over rows 24 to 31, so it covers any part of the text that reaches down there.
    image.Canvas->Rectangle(0, H - 8, W, H);
    ICONINFO info{TRUE, 0, 0, mask.Handle(), image.Handle()};
    // Both bitmaps end with this function while the icon lives on, so it must not depend on them.
    // The caller destroys the icon.
    return CreateIconIndirect(&info);
}

TEST_F(CanvasTest, AtSixteenPixelsALevelFigureIsDrawnInThePixelFont)
{
    const std::map<char, std::vector<std::string>> glyphs = {
        {'1', {".#.", "##.", ".#.", ".#.", "###"}}, {'2', {"###", "..#", "###", "#..", "###"}},
        {'5', {"###", "#..", "###", "..#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
        {'G', {".###", "#...", "#.##", "#..#", ".###"}}, {'.', {".", ".", ".", ".", "#"}},
    };
    // The top byte is alpha, so only fully opaque pixels count as ink.
    const std::uint32_t ink = 0xFF000000u | static_cast<std::uint32_t>(GetSysColor(COLOR_WINDOWTEXT));
    for (const std::string figure : {"21G", "1.5G", "9.9G"}) {
        SCOPED_TRACE(figure);
        const HICON icon = levelIcon(figure);
        ASSERT_NE(icon, nullptr);
        const platform::gdi::Image image = platform::gdi::iconImageAt(icon, 16);
        ASSERT_EQ(image.width, 16);
        // The ink above the bar, read glyph by glyph: a blank column between letters.
        std::vector<std::string> rows(5);
        // The first row of "21G" becomes "###..#...###": three glyph rows with a blank column
        // between them.
        for (char c : figure)
            for (int r = 0; r < 5; ++r)
                rows[r] += (rows[r].empty() ? "" : ".") + glyphs.at(c)[r];
        // The box starts inside out, so without any ink its height comes to -16 and the check
        // below stops the test. Only rows 0 to 11 are searched, because the bar at row 24 of 32
        // begins at row 12 of 16 and has a black frame.
        int left = 16, top = 16, right = -1, bottom = -1;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                if (image.pixel(x, y) == ink)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
        ASSERT_EQ(bottom - top + 1, 5);
        // Read from the corner of the ink found, so the shape of the figure is checked and not its
        // place in the icon.
        std::vector<std::string> seen(5);
        for (int r = 0; r < 5; ++r)
            for (int x = left; x <= right; ++x)
                seen[r] += image.pixel(x, top + r) == ink ? '#' : '.';
        EXPECT_EQ(seen, rows);
        // The real icon for the shell is made at the size asked for, once.
        void* real = platform::gdi::nativeIcon(icon, 16);
        EXPECT_NE(real, nullptr);
        EXPECT_EQ(platform::gdi::nativeIcon(icon, 16), real);
        EXPECT_EQ(DestroyIcon(icon), TRUE);
        // Once our icon is destroyed, the real one kept for it is no longer handed out.
        EXPECT_EQ(platform::gdi::nativeIcon(icon, 16), nullptr);
    }
}

TEST_F(CanvasTest, AWhiteMaskIsTransparentAndMismatchedPartsAreRefused)
{
    TBitmap mask, colour, small;
    mask.SetSize(8, 8);  // white
    colour.SetSize(8, 8);
    small.SetSize(4, 4);
    ICONINFO info{TRUE, 0, 0, mask.Handle(), colour.Handle()};
    const HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    // The top byte is alpha; 0 means that the pixel is fully transparent.
    EXPECT_EQ(platform::gdi::iconImage(icon).pixel(7, 7) >> 24, 0u);
    ICONINFO mismatched{TRUE, 0, 0, mask.Handle(), small.Handle()};
    EXPECT_EQ(CreateIconIndirect(&mismatched), nullptr);
    ICONINFO missing{TRUE, 0, 0, nullptr, colour.Handle()};
    EXPECT_EQ(CreateIconIndirect(&missing), nullptr);
    EXPECT_EQ(DestroyIcon(icon), TRUE);
    EXPECT_EQ(DestroyIcon(icon), FALSE);
}

}  // namespace
