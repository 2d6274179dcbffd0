// The canvas paints what it is told, pixel for pixel as the platform's GDI does; fonts map to the
// installed stand-ins; icons are made from a colour bitmap and a mask and shared between icon objects.
#include "vcl/Graphics.h"

#include "machine/GuiApplication.h"
#include "vcl/Controls.h"
#include "vcl/SysUtils.h"
#include "win32/Gdi.h"
#include "win32/GdiObjects.h"

#include <gtest/gtest.h>

#include <QFontInfo>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// Draws into a fresh bitmap filled with a sentinel colour, so that every pixel the drawing should not
// touch can be checked.
class CanvasTest : public ::testing::Test {
protected:
    // None of the colours the tests draw on this bitmap equals it, so a pixel that still has it
    // was not touched. Its three channels are equal, so it reads the same whether red or blue
    // comes first.
    static constexpr TColor Sentinel = 0x00BDBDBD;

    void SetUp() override
    {
        testing_machine::ensureGuiApplication();
        bitmap.SetSize(12, 10);
        // The brush keeps the sentinel colour after SetUp. A test has to choose its own before it
        // fills, or touched would not see the result.
        bitmap.Canvas->Brush->Color = Sentinel;
        bitmap.Canvas->FillRect(Rect(0, 0, 12, 10));
    }
    // The pixels that are not the sentinel, as "x,y" strings.
    std::set<std::string> touched() const
    {
        std::set<std::string> out;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                if (bitmap.Canvas->Pixels(x, y) != Sentinel)
                    out.insert(std::to_string(x) + "," + std::to_string(y));
        return out;
    }
    // The pixels of a rectangle without its right and bottom edges, written as touched writes them
    // so that the two sets compare directly. box(2, 3, 5, 7) holds 3 x 4 = 12 pixels, from 2,3 to
    // 4,6.
    static std::set<std::string> box(int x1, int y1, int x2, int y2)
    {
        std::set<std::string> out;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                out.insert(std::to_string(x) + "," + std::to_string(y));
        return out;
    }

    TBitmap bitmap;
};

TEST_F(CanvasTest, FillRectLeavesOutTheRightAndBottomEdges)
{
    bitmap.Canvas->Brush->Color = clLime;
    bitmap.Canvas->FillRect(Rect(2, 3, 5, 7));
    EXPECT_EQ(touched(), box(2, 3, 5, 7));
    EXPECT_EQ(bitmap.Canvas->Pixels(2, 3), clLime);
    EXPECT_EQ(bitmap.Canvas->Pixels(4, 6), clLime);

    // Cut off at the bitmap's edges; a clear brush fills nothing.
    bitmap.Canvas->FillRect(Rect(-5, -5, 1, 1));
    // Of that 6 x 6 rectangle only the pixel 0,0 lies on the bitmap.
    EXPECT_EQ(bitmap.Canvas->Pixels(0, 0), clLime);
    bitmap.Canvas->Brush->Style = bsClear;
    // The colour is set after the style, so this also shows that a new colour does not make a
    // clear brush solid again.
    bitmap.Canvas->Brush->Color = clRed;
    bitmap.Canvas->FillRect(Rect(6, 0, 12, 10));
    EXPECT_EQ(bitmap.Canvas->Pixels(8, 5), Sentinel);
}

TEST_F(CanvasTest, RectangleHasAPenOutlineAndABrushInside)
{
    // The level icon's bar: rows H-8 to H-1, a black outline around lime green.
    bitmap.Canvas->Pen->Color = clBlack;
    bitmap.Canvas->Brush->Color = clLime;
    // The right and bottom arguments, 12 and 10, are themselves left out: the outline's last
    // column is 11 and its last row is 9.
    bitmap.Canvas->Rectangle(0, 2, 12, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            TColor expected = Sentinel;
            if (y >= 2)
                expected = (y == 2 || y == 9 || x == 0 || x == 11) ? clBlack : clLime;
            ASSERT_EQ(bitmap.Canvas->Pixels(x, y), expected) << x << "," << y;
        }
}

TEST_F(CanvasTest, LineToStopsBeforeItsEndPoint)
{
    bitmap.Canvas->Pen->Color = clRed;
    bitmap.Canvas->MoveTo(1, 1);
    // Each line leaves out its end point and the next one starts there, so 5,1 and 5,4 are drawn
    // by the line that follows. Nothing follows the last line, so 2,7 stays untouched.
    bitmap.Canvas->LineTo(5, 1);
    bitmap.Canvas->LineTo(5, 4);
    bitmap.Canvas->LineTo(2, 7);  // a diagonal
    EXPECT_EQ(touched(), (std::set<std::string>{"1,1", "2,1", "3,1", "4,1", "5,1", "5,2", "5,3", "5,4", "4,5",
                                                "3,6"}));
    // The pen stands on the end point although that pixel was not drawn.
    EXPECT_EQ(bitmap.Canvas->PenPos().x, 2);
    EXPECT_EQ(bitmap.Canvas->PenPos().y, 7);
    // Outside the bitmap the answer is -1, which no drawn pixel can have. Column 12 is the first
    // one past the width.
    EXPECT_EQ(bitmap.Canvas->Pixels(-1, 0), -1);
    EXPECT_EQ(bitmap.Canvas->Pixels(12, 0), -1);
}

TEST_F(CanvasTest, MonochromeBitmapsHoldOnlyBlackAndWhite)
{
    bitmap.SetMonochrome(true);
    EXPECT_EQ(bitmap.Canvas->Pixels(0, 0), clWhite);  // the light sentinel became white
    // A monochrome bitmap can hold neither colour: the dark navy has to land as black and the
    // light yellow as white.
    bitmap.Canvas->Brush->Color = clNavy;
    bitmap.Canvas->FillRect(Rect(0, 0, 6, 10));
    bitmap.Canvas->Brush->Color = clYellow;
    bitmap.Canvas->FillRect(Rect(6, 0, 12, 10));
    EXPECT_EQ(bitmap.Canvas->Pixels(0, 0), clBlack);
    EXPECT_EQ(bitmap.Canvas->Pixels(11, 9), clWhite);
}

TEST_F(CanvasTest, TextIsDrawnUnsmoothedOnTheBrushWithinItsCell)
{
    TBitmap b;
    b.SetSize(40, 32);
    b.Canvas->Brush->Color = clWhite;
    b.Canvas->FillRect(Rect(0, 0, 40, 32));
    b.Canvas->Font->Name = "MS Serif";
    b.Canvas->Font->Size = 17;
    b.Canvas->Font->Color = clBlack;
    // Paper unlike the white surface makes the whole text cell visible, not only the figures.
    b.Canvas->Brush->Color = clSilver;
    const int width = b.Canvas->TextWidth("42");
    const int height = b.Canvas->TextHeight("42");
    ASSERT_GT(width, 10);
    // Size 17 at 96 pixels per inch is 17 * 96 / 72, about 23 pixels, and the cell cannot be lower
    // than that.
    ASSERT_GE(height, 23);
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
            // Smoothed text would leave shades between silver and black; only the two pure colours
            // may occur.
            ASSERT_TRUE(c == clSilver || c == clBlack) << x << "," << y << " has " << std::hex << c;
            ink += c == clBlack;
        }
    // Without this, a cell filled with paper and no figures would pass.
    EXPECT_GT(ink, 20);
}

TEST_F(CanvasTest, TextShiftsWithItsLeftEdgeAndIsCutOffOutside)
{
    // The same figure drawn at x 4 and x -2 is the same picture moved by six pixels.
    auto draw = [](int x) {
        auto b = std::make_unique<TBitmap>();
        b->SetSize(32, 32);
        b->Canvas->Font->Name = "MS Serif";
        b->Canvas->Font->Size = 17;
        b->Canvas->Font->Color = clBlack;
        b->Canvas->Brush->Color = clWhite;
        b->Canvas->TextOut(x, 0, ".128");
        return b;
    };
    auto at4 = draw(4);
    auto atMinus2 = draw(-2);
    // Column 0 of the picture drawn at -2 matches column 6 of the other. The last six columns have
    // no partner and are not compared.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x + 6 < 32; ++x)
            ASSERT_EQ(atMinus2->Canvas->Pixels(x, y), at4->Canvas->Pixels(x + 6, y)) << x << "," << y;
}

// One text drawing on a surface: what is on the surface before it, and every setting it uses.
struct TextDrawing {
    // Small enough for a drawing to be kept and handed back, as a surface 33 wide still is. The
    // tests rely on 100 x 100 and 200 x 32 being too large for that.
    int width = 32, height = 32;
    TColor surface = clBtnFace;
    bool mark = false;  // one pixel of the surface changed before the drawing
    bool monochrome = false;
    int x = 4, y = 0;
    std::string text = "42";
    std::string fontName = "MS Serif";
    int fontSize = 17;
    TFontStyles fontStyle;
    int pixelsPerInch = 96;
    TColor ink = clWindowText;
    TColor paper = clBtnFace;
    TBrushStyle paperStyle = bsSolid;

    struct Result {
        QImage image;
        POINT penPos;
        std::uint64_t drawings;  // text drawings made for it
    };
    Result draw() const
    {
        // A new bitmap for each drawing, so pixels that are handed back must have been kept
        // outside the bitmap.
        TBitmap b;
        b.SetSize(width, height);
        b.SetMonochrome(monochrome);
        b.Canvas->Brush->Color = surface;
        b.Canvas->FillRect(Rect(0, 0, width, height));
        // Set after the fill, which would wipe it out, and before the text, so that it belongs to
        // the surface the text lands on.
        if (mark)
            b.Canvas->SetPixel(30, 20, clRed);
        b.Canvas->Font->Name = fontName;
        b.Canvas->Font->Size = fontSize;
        b.Canvas->Font->Style = fontStyle;
        b.Canvas->Font->PixelsPerInch = pixelsPerInch;
        b.Canvas->Font->Color = ink;
        // The brush that filled the surface now becomes the paper, so the two colours can differ.
        b.Canvas->Brush->Color = paper;
        b.Canvas->Brush->Style = paperStyle;
        // The counter belongs to the class, not to this canvas, so only the difference across the
        // one TextOut counts.
        const std::uint64_t before = TCanvas::TextDrawings();
        b.Canvas->TextOut(x, y, text);
        // The image is copied because the bitmap is destroyed on return.
        return {b.Image().copy(), b.Canvas->PenPos(), TCanvas::TextDrawings() - before};
    }
    // The same drawing on a surface too large to be handed back, cut to this one's size: what the
    // fonts draw.
    QImage drawnAfresh() const
    {
        TextDrawing large = *this;
        // Only the surface grows. Position, font and colours stay, so the upper left part has to
        // match the small drawing.
        large.width = large.height = 100;
        const Result r = large.draw();
        // Makes sure the reference was really drawn; a picture handed back would prove nothing
        // about the fonts.
        EXPECT_EQ(r.drawings, 1u);
        return r.image.copy(0, 0, width, height);
    }
};

TEST(TextOnIcons, TheSameDrawingAgainHandsBackItsPixelsWithoutDrawing)
{
    testing_machine::ensureGuiApplication();
    const TextDrawing icon;
    // Its count is not checked, since another test in the same process may already have made this
    // very drawing.
    const auto first = icon.draw();
    const auto second = icon.draw();
    EXPECT_EQ(second.drawings, 0u);
    EXPECT_EQ(second.image, first.image);
    EXPECT_EQ(second.image, icon.drawnAfresh());
    // Handing back the pixels is not enough: the pen has to move as it does after a real drawing.
    EXPECT_EQ(second.penPos.x, first.penPos.x);
    EXPECT_EQ(second.penPos.y, first.penPos.y);
    EXPECT_GT(second.penPos.x, icon.x);

    // A drawing on a larger surface is always made.
    TextDrawing large = icon;
    large.width = 200;
    // Asked for twice, because only the second call could be answered from a kept copy.
    EXPECT_EQ(large.draw().drawings, 1u);
    EXPECT_EQ(large.draw().drawings, 1u);
}

TEST(TextOnIcons, AnyChangedInputDrawsAgain)
{
    testing_machine::ensureGuiApplication();
    // Each entry changes one input of the drawing and leaves the others at their defaults, so a
    // failure names the input that was overlooked.
    const struct {
        const char* what;
        void (*change)(TextDrawing&);
    } changes[] = {
        {"surface colour", [](TextDrawing& d) { d.surface = clWhite; }},
        {"one pixel of the surface", [](TextDrawing& d) { d.mark = true; }},
        {"surface size", [](TextDrawing& d) { d.width = 33; }},
        {"monochrome surface", [](TextDrawing& d) { d.monochrome = true; }},
        {"left edge", [](TextDrawing& d) { d.x = 5; }},
        {"top edge", [](TextDrawing& d) { d.y = 1; }},
        {"text", [](TextDrawing& d) { d.text = "43"; }},
        {"font name", [](TextDrawing& d) { d.fontName = "MS Sans Serif"; }},
        {"font size", [](TextDrawing& d) { d.fontSize = 16; }},
        {"font style", [](TextDrawing& d) { d.fontStyle = {fsBold}; }},
        {"resolution", [](TextDrawing& d) { d.pixelsPerInch = 120; }},
        {"ink", [](TextDrawing& d) { d.ink = clRed; }},
        {"ink, the same colour by another name", [](TextDrawing& d) { d.ink = clBlack; }},
        {"paper", [](TextDrawing& d) { d.paper = clYellow; }},
        {"no paper", [](TextDrawing& d) { d.paperStyle = bsClear; }},
    };
    const TextDrawing base;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        TextDrawing changed = base;
        c.change(changed);
        base.draw();  // the last drawing is the unchanged one
        // If the changed input were not compared, the pixels of the unchanged drawing would come
        // back and the count would be 0.
        const auto r = changed.draw();
        // The desktop decides what clWindowText is. Only where it resolves to black are the two
        // inks the same, and then the count may be 0 or 1, so just the pixels are checked.
        if (std::string(c.what) == "ink, the same colour by another name" &&
            ColorToRGB(clWindowText) == ColorToRGB(clBlack)) {
            // As it lands on the surface it is the same ink: the pixels may be handed back.
            EXPECT_EQ(r.image, changed.drawnAfresh());
            continue;
        }
        EXPECT_EQ(r.drawings, 1u);
        EXPECT_EQ(r.image, changed.drawnAfresh());
        EXPECT_EQ(changed.draw().drawings, 0u);  // and is handed back in turn
    }

    // The ink drawn is the font's colour, handed back or not.
    TextDrawing red = base;
    red.ink = clRed;
    // Two rounds, so that the second at least can be a picture handed back.
    for (int round = 0; round < 2; ++round) {
        const QImage image = red.draw().image;
        // Counts pure red pixels without their alpha byte. QImage keeps red in the high byte,
        // 0xFF0000, whereas a TColor has it in the low one.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += (image.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u;
        EXPECT_GT(inked, 10) << "round " << round;
    }

    // The application's font, which the drawing's font falls back to for what it does not set.
    base.draw();
    const QFont applicationFont = QApplication::font();
    QFont other = applicationFont;
    other.setStyleStrategy(QFont::PreferAntialias);
    other.setPointSize(applicationFont.pointSize() + 3);
    QApplication::setFont(other);
    EXPECT_EQ(base.draw().drawings, 1u);
    // The font belongs to the whole process, so it has to be put back for the tests that follow.
    // That is a change as well: the drawing is made again although it was made under this font
    // before.
    QApplication::setFont(applicationFont);
    EXPECT_EQ(base.draw().drawings, 1u);
}

TEST(Fonts, WindowsNamesMapToTheInstalledStandIns)
{
    testing_machine::ensureGuiApplication();
    // The second entry shows that case does not matter, and the last that an installed family's
    // own name stands for itself.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"MS Sans Serif", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"MS Serif", "Liberation Serif"},
        {"Verdana", "DejaVu Sans"},
        {"DejaVu Serif", "DejaVu Serif"},
    };
    for (const auto& [windows, host] : cases) {
        EXPECT_EQ(qtFontFamily(windows), host) << windows;
        // And the stand-in is what gets drawn.
        EXPECT_EQ(QFontInfo(QFont(QString::fromStdString(host))).family().toStdString(), host) << windows;
    }
}

TEST(Fonts, HeightFollowsSizeAndPixelsPerInch)
{
    TFont font;
    // The height is size * pixels per inch / 72, rounded to the nearest pixel and negative, as GDI
    // writes a character height: 17 * 96 / 72 = 22.67 gives -23, and 10 * 96 / 72 = 13.33 gives
    // -13.
    const std::vector<std::pair<int, int>> cases = {{17, -23}, {8, -11}, {10, -13}, {12, -16}, {0, 0}};
    for (const auto& [size, height] : cases) {
        font.Size = size;
        EXPECT_EQ(font.Height(), height) << size;
    }
    font.Size = 17;
    // The size stays at 17 and the height follows the resolution: 17 * 120 / 72 = 28.33 gives -28.
    font.PixelsPerInch = 120;
    EXPECT_EQ(font.Height(), -28);
}

TEST(Colours, SystemColoursResolveThroughTheDesktop)
{
    testing_machine::ensureGuiApplication();
    EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(ColorToRGB(clWindowText), static_cast<TColor>(GetSysColor(COLOR_WINDOWTEXT)));
    // A plain colour is not looked up and comes back as it is.
    EXPECT_EQ(ColorToRGB(clLime), 0x00FF00);
    // An index outside the system's table gives 0, which cannot be told from black by its value.
    EXPECT_EQ(GetSysColor(999), 0u);
}

// A colour bitmap and a mask, as the level icon is made.
struct IconParts {
    TBitmap mask;
    TBitmap image;
    IconParts(int w, int h, TColor colour, TColor maskColour)
    {
        mask.SetMonochrome(true);
        mask.SetSize(w, h);
        // White in the mask means transparent and black means opaque. The mask starts all white,
        // so a white maskColour leaves it that way.
        mask.Canvas->Brush->Color = clWhite;
        mask.Canvas->FillRect(Rect(0, 0, w, h));
        // Pen and brush get the same colour so that the rectangle's outline is covered too;
        // otherwise the edge pixels would differ from the middle.
        mask.Canvas->Pen->Color = maskColour;
        mask.Canvas->Brush->Color = maskColour;
        mask.Canvas->Rectangle(0, 0, w, h);
        image.SetSize(w, h);
        image.Canvas->Brush->Color = clBlack;
        image.Canvas->FillRect(Rect(0, 0, w, h));
        image.Canvas->Pen->Color = colour;
        image.Canvas->Brush->Color = colour;
        image.Canvas->Rectangle(0, 0, w, h);
    }
    HICON make()
    {
        // TRUE asks for an icon and not a cursor, so the two zeros of the hot spot do not matter.
        ICONINFO info{TRUE, 0, 0, mask.Handle(), image.Handle()};
        return CreateIconIndirect(&info);
    }
};

TEST(Icons, AnAllBlackMaskMakesAFullyOpaqueIcon)
{
    HICON icon = nullptr;
    {
        IconParts parts(32, 32, clYellow, clBlack);
        icon = parts.make();
        ASSERT_NE(icon, nullptr);
    }  // the bitmaps are freed; the icon keeps its own copy
    const QImage image = platform::gdi::iconImage(icon);
    ASSERT_EQ(image.size(), QSize(32, 32));
    // 0xFFFFFF00 is full alpha with red and green: opaque yellow on every pixel, edges included.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(image.pixel(x, y), 0xFFFFFF00u) << x << "," << y;
    // Once destroyed, the handle must be known as gone: looking it up gives a null image, and
    // destroying it again answers FALSE.
    EXPECT_EQ(DestroyIcon(icon), TRUE);
    EXPECT_TRUE(platform::gdi::iconImage(icon).isNull());
    EXPECT_EQ(DestroyIcon(icon), FALSE);
}

TEST(Icons, AWhiteMaskIsTransparentAndMismatchedPartsAreRefused)
{
    IconParts parts(16, 16, clRed, clWhite);
    HICON icon = parts.make();
    // The picture is red at this point, so the transparency can only come from the mask.
    EXPECT_EQ(qAlpha(platform::gdi::iconImage(icon).pixel(7, 7)), 0);
    DestroyIcon(icon);

    TBitmap smaller;
    smaller.SetSize(8, 8);
    // An 8 x 8 mask against a 16 x 16 picture.
    ICONINFO mismatched{TRUE, 0, 0, smaller.Handle(), parts.image.Handle()};
    EXPECT_EQ(CreateIconIndirect(&mismatched), nullptr);
    ICONINFO missing{TRUE, 0, 0, nullptr, parts.image.Handle()};
    EXPECT_EQ(CreateIconIndirect(&missing), nullptr);
}

TEST(Icons, IconObjectsShareTheirImageAndFreeItWithTheLast)
{
    IconParts parts(32, 32, clBlue, clBlack);
    HICON handle = parts.make();
    int changes = 0;
    {
        TIcon first;
        first.OnChange = [&](TGraphic*) { ++changes; };
        EXPECT_TRUE(first.Empty());
        // From here the icon object holds the handle, and the test never calls DestroyIcon itself.
        first.SetHandle(handle);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(first.Width(), 32);
        {
            TIcon second;
            // Assign shares the handle and makes no copy. When second goes at the end of this
            // block, first still holds the icon, so it must not be freed yet.
            second.Assign(&first);
            EXPECT_EQ(second.Handle(), handle);
        }
        EXPECT_FALSE(platform::gdi::iconImage(handle).isNull()) << "freed while still held";
        // Assigning nothing empties the icon and reports that as a change, so the count goes to 2.
        first.Assign(nullptr);
        EXPECT_EQ(changes, 2);
        EXPECT_TRUE(first.Empty());
    }
    EXPECT_TRUE(platform::gdi::iconImage(handle).isNull());
}

TEST(Icons, AMissingResourceRaises)
{
    TIcon icon;
    try {
        icon.LoadFromResourceName(HInstance, "NoSuchIcon");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Resource NoSuchIcon not found");
    }
    // The Windows call answers a missing name with null; raising the error is the icon object's
    // part.
    EXPECT_EQ(LoadIconA(HInstance, "NoSuchIcon"), nullptr);
}

}  // namespace
