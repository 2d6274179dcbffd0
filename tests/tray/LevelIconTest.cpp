// The tray icon's images, pixel by pixel: the level icon drawn from the free megabytes (background, figure,
// bar, mask) and the idle and busy rules that choose between it and the four resources.
#include "tray/Unit1.h"

#include "TrayMachine.h"
#include "vcl/Graphics.h"
#include "win32/Gdi.h"
#include "win32/GdiObjects.h"
#include "win32/Shell.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace testing_machine;

namespace {

constexpr int W = 32;
constexpr int H = 32;
constexpr int BarTop = H - 8;

// A colour as the icon's pixels carry it (0xAARRGGBB, opaque) from the framework's 0x00BBGGRR.
QRgb opaque(vcl::TColor color)
{
    const auto c = static_cast<std::uint32_t>(vcl::ColorToRGB(color));
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The figure as the level icon is to carry it: the text in "MS Serif" 17 at (x, 0) on a button-face square.
QImage referenceFigure(const std::string& text, int x, int y = 0, int size = 17)
{
    vcl::TBitmap bitmap;
    bitmap.SetSize(W, H);
    bitmap.Canvas->Brush->Color = vcl::clBtnFace;
    bitmap.Canvas->FillRect(vcl::Rect(0, 0, W, H));
    bitmap.Canvas->Font->Name = "MS Serif";
    bitmap.Canvas->Font->Size = size;
    bitmap.Canvas->TextOut(x, y, text);
    return bitmap.Image().convertToFormat(QImage::Format_ARGB32);
}

// The rows above the bar of two images agree, pixel for pixel (colours only: the reference has no mask).
bool sameFigure(const QImage& icon, const QImage& reference)
{
    for (int y = 0; y < BarTop; ++y)
        for (int x = 0; x < W; ++x)
            if ((icon.pixel(x, y) & 0xFFFFFFu) != (reference.pixel(x, y) & 0xFFFFFFu))
                return false;
    return true;
}

// The pixel font's glyphs, five rows each, "#" ink: what a figure drawn in it is read back with.
const std::map<char, std::vector<std::string>>& pixelGlyphs()
{
    static const std::map<char, std::vector<std::string>> glyphs = {
        {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
        {'2', {"###", "..#", "###", "#..", "###"}}, {'3', {"###", "..#", "###", "..#", "###"}},
        {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "###", "..#", "###"}},
        {'6', {"###", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", "..#", "..#", "..#"}},
        {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
        {'G', {".###", "#...", "#.##", "#..#", ".###"}}, {'.', {".", ".", ".", ".", "#"}},
    };
    return glyphs;
}

// The size in points at which the icon carries `text` at (x, 0); 0 when at none.
int fittedSize(const QImage& icon, const std::string& text, int x)
{
    for (int size = 17; size >= 6; --size)
        if (sameFigure(icon, referenceFigure(text, x, 0, size)))
            return size;
    return 0;
}

// The tray monitor's form on its test machine, with a 32 x 32 standard icon.
class LevelIcon : public ::testing::Test, public TrayMachine {
protected:
    std::unique_ptr<TForm1> form;

    void SetUp() override
    {
        form = std::make_unique<TForm1>(nullptr);
    }
    void TearDown() override { form.reset(); }

    QImage drawn(WORD freeRam, WORD busy)
    {
        form->State.FreeRAM = freeRam;
        form->CreateIcon(busy);
        return trayImage();
    }
    QImage trayImage() const
    {
        const vcl::TIcon* icon = form->TrayIcon1->Icon();
        return icon ? icon->Image().convertToFormat(QImage::Format_ARGB32) : QImage();
    }
    // The image the notification area was last handed.
    QImage areaImage() const
    {
        for (auto it = area.messages.rbegin(); it != area.messages.rend(); ++it)
            if (it->icon.flags & NIF_ICON)
                return platform::gdi::iconImage(it->icon.icon).convertToFormat(QImage::Format_ARGB32);
        return QImage();
    }
    // Puts an image that no rule draws (a fuchsia square) into the tray icon.
    void setMarker()
    {
        vcl::TBitmap mask, colour;
        mask.SetMonochrome(true);
        mask.SetSize(W, H);
        mask.Canvas->Brush->Color = vcl::clBlack;
        mask.Canvas->FillRect(vcl::Rect(0, 0, W, H));
        colour.SetSize(W, H);
        colour.Canvas->Brush->Color = vcl::clFuchsia;
        colour.Canvas->FillRect(vcl::Rect(0, 0, W, H));
        ICONINFO info{};
        info.fIcon = TRUE;
        info.hbmMask = mask.Handle();
        info.hbmColor = colour.Handle();
        vcl::TIcon icon;
        icon.SetHandle(CreateIconIndirect(&info));
        form->TrayIcon1->SetIcon(&icon);
    }
    static QImage resource(const char* name)
    {
        vcl::TIcon icon;
        icon.LoadFromResourceName(nullptr, name);
        return icon.Image().convertToFormat(QImage::Format_ARGB32);
    }
};

}  // namespace

TEST_F(LevelIcon, BarOutlineAndFillFollowTheBusyFlagAndEveryPixelIsOpaque)
{
    const QRgb black = qRgb(0, 0, 0);
    const struct {
        WORD busy;
        QRgb inside;
    } cases[] = {{0, qRgb(0, 255, 0)}, {1, qRgb(255, 255, 0)}, {0x8000, qRgb(255, 255, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.busy);
        const QImage image = drawn(42, c.busy);
        ASSERT_EQ(image.size(), QSize(W, H));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << x << "," << y;
        for (int y = BarTop; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool outline = y == BarTop || y == H - 1 || x == 0 || x == W - 1;
                ASSERT_EQ(image.pixel(x, y), outline ? black : c.inside) << x << "," << y;
            }
        EXPECT_EQ(areaImage(), image);  // handed to the notification area at once
    }
}

TEST_F(LevelIcon, AboveTheBarOnlyButtonFaceAndTheFigureAndTheBusyFlagLeavesTheFigureAlone)
{
    const QRgb face = opaque(vcl::clBtnFace);
    const QRgb text = opaque(vcl::clWindowText);
    ASSERT_NE(face, text);
    const QImage idle = drawn(7, 0);
    int ink = 0;
    for (int y = 0; y < BarTop; ++y)
        for (int x = 0; x < W; ++x) {
            const QRgb p = idle.pixel(x, y);
            ASSERT_TRUE(p == face || p == text) << x << "," << y << ": " << std::hex << p;
            ink += p == text;
        }
    EXPECT_GT(ink, 0);
    // The square's corners lie outside the figure of one digit.
    EXPECT_EQ(idle.pixel(0, 0), face);
    EXPECT_EQ(idle.pixel(W - 1, 0), face);
    EXPECT_EQ(idle.pixel(0, BarTop - 1), face);
    EXPECT_EQ(idle.pixel(W - 1, BarTop - 1), face);

    EXPECT_TRUE(sameFigure(drawn(7, 1), idle));
}

TEST_F(LevelIcon, TheFiguresLeftEdgeDependsOnItsDigits)
{
    const struct {
        WORD freeRam;
        const char* text;
        int x;
    } cases[] = {
        {7, "7", 8}, {9, "9", 8}, {10, "10", 4}, {42, "42", 4}, {99, "99", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freeRam);
        const QImage icon = drawn(c.freeRam, 0);
        EXPECT_TRUE(sameFigure(icon, referenceFigure(c.text, c.x)));
        // The comparison tells a one-pixel shift, and the text's form, apart.
        EXPECT_FALSE(sameFigure(icon, referenceFigure(c.text, c.x + 1)));
        EXPECT_FALSE(sameFigure(icon, referenceFigure(c.text, c.x - 1)));
        EXPECT_FALSE(sameFigure(icon, referenceFigure(std::to_string(c.freeRam) + "0", c.x)));
    }
}

// Three digits after their full stop at 17 points run past the right edge in this font (".999" would
// lose half its last "9"): they keep their place and take the largest size that keeps inside the icon.
TEST_F(LevelIcon, ThreeDigitsKeepTheirPlaceAtTheLargestSizeThatFits)
{
    const QRgb text = opaque(vcl::clWindowText);
    for (WORD freeRam : {100, 128, 999}) {
        SCOPED_TRACE(freeRam);
        const std::string figure = "." + std::to_string(freeRam);
        const QImage icon = drawn(freeRam, 0);
        EXPECT_FALSE(sameFigure(icon, referenceFigure(figure, -2)));
        const int size = fittedSize(icon, figure, -2);
        EXPECT_GE(size, 13);
        EXPECT_LT(size, 17);
        EXPECT_FALSE(sameFigure(icon, referenceFigure(figure, -1, 0, size)));
        for (int y = 0; y < BarTop; ++y)
            EXPECT_NE(icon.pixel(W - 1, y), text) << y;
    }
}

TEST_F(LevelIcon, IdleAndBusyRulesPickTheImageByStateAndLevelIcon)
{
    enum Expect { Unchanged, LevelGreen, LevelYellow, Enabled, EnabledBusy, Disabled, DisabledBusy };
    const struct {
        WORD recoveryState;
        WORD levelIcon;
        Expect idle;
        Expect busy;
    } cases[] = {
        {1, 1, LevelGreen, LevelYellow}, {1, 0, Enabled, EnabledBusy},   {1, 2, Enabled, EnabledBusy},
        {0, 1, Disabled, DisabledBusy},  {0, 0, Disabled, DisabledBusy}, {2, 1, Unchanged, Unchanged},
        {2, 0, Unchanged, Unchanged},
    };
    setMarker();
    const QImage before = trayImage();
    ASSERT_EQ(before.pixel(0, 0), qRgb(255, 0, 255));
    const QImage figure = referenceFigure("42", 4);
    auto check = [&](Expect expect) {
        const QImage image = trayImage();
        switch (expect) {
        case Unchanged: EXPECT_EQ(image, before); break;
        case LevelGreen:
            EXPECT_EQ(image.pixel(W / 2, H - 4), qRgb(0, 255, 0));
            EXPECT_TRUE(sameFigure(image, figure));
            break;
        case LevelYellow:
            EXPECT_EQ(image.pixel(W / 2, H - 4), qRgb(255, 255, 0));
            EXPECT_TRUE(sameFigure(image, figure));
            break;
        case Enabled: EXPECT_EQ(image, resource("IconEnabled")); break;
        case EnabledBusy: EXPECT_EQ(image, resource("IconEnabledBusy")); break;
        case Disabled: EXPECT_EQ(image, resource("IconDisabled")); break;
        case DisabledBusy: EXPECT_EQ(image, resource("IconDisabledBusy")); break;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("RecoveryState " + std::to_string(c.recoveryState) + ", LevelIcon " +
                     std::to_string(c.levelIcon));
        form->State.RecoveryState = c.recoveryState;
        form->State.LevelIcon = c.levelIcon;
        form->State.FreeRAM = 42;
        setMarker();
        form->SetIdleIcon();
        check(c.idle);
        setMarker();
        form->SetBusyIcon();
        check(c.busy);
    }
}

// The icon is redrawn every second; while the figure stays, its text is handed back by the drawing
// layer and the notification area gets an image identical to the one it has.
TEST_F(LevelIcon, AnUnchangedFigureGivesTheSameImageWithoutDrawingItsTextAgain)
{
    const struct {
        WORD freeRam;
        WORD busy;
        bool textDrawn;  // the figure's text is drawn rather than handed back
    } steps[] = {
        {61, 0, true},  {61, 0, false}, {61, 0, false}, {62, 0, true},  {62, 1, false},
        {62, 1, false}, {62, 0, false}, {5, 0, true},   {250, 1, true}, {250, 1, false},
    };
    std::vector<QImage> images;
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.freeRam) + (s.busy ? " busy" : " idle"));
        const auto before = vcl::TCanvas::TextDrawings();
        images.push_back(drawn(s.freeRam, s.busy));
        EXPECT_EQ(vcl::TCanvas::TextDrawings() - before, s.textDrawn ? 1u : 0u);
        EXPECT_EQ(areaImage(), images.back());
    }
    // Each image is the one its figure and bar call for, the same for the same state and different
    // for another.
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = 0; j < images.size(); ++j) {
            const bool same = steps[i].freeRam == steps[j].freeRam && steps[i].busy == steps[j].busy;
            EXPECT_EQ(images[i] == images[j], same) << i << " and " << j;
        }
    EXPECT_TRUE(sameFigure(images[1], referenceFigure("61", 4)));
    EXPECT_TRUE(sameFigure(images[4], referenceFigure("62", 4)));
    EXPECT_GT(fittedSize(images[9], ".250", -2), 0);
    EXPECT_EQ(images[4].pixel(W / 2, H - 4), qRgb(255, 255, 0));
    EXPECT_EQ(images[6].pixel(W / 2, H - 4), qRgb(0, 255, 0));
}

// From 1000 MB the figure is the free memory in gigabytes, in a form that fits: the text is found in
// the icon at some size and place, and no ink reaches the outermost columns, where the panel's edge
// or the next icon would cut it.
TEST_F(LevelIcon, FiguresOfAThousandAndMoreAreGigabytesInsideTheIcon)
{
    const struct {
        WORD freeRam;
        const char* text;
    } cases[] = {
        {1000, "1.0G"}, {1536, "1.5G"}, {9000, "8.8G"}, {10188, "9.9G"}, {10200, "10G"}, {21760, "21G"}, {65535, "64G"},
    };
    const QRgb face = opaque(vcl::clBtnFace);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freeRam);
        const QImage icon = drawn(c.freeRam, 0);
        int ink = 0;
        for (int y = 0; y < BarTop; ++y) {
            EXPECT_EQ(icon.pixel(0, y), face) << y;
            EXPECT_EQ(icon.pixel(W - 1, y), face) << y;
            for (int x = 0; x < W; ++x)
                ink += icon.pixel(x, y) != face;
        }
        EXPECT_GT(ink, 20);
        EXPECT_EQ(icon.pixel(W / 2, H - 4), qRgb(0, 255, 0));
        bool found = false;
        for (int size = 17; size >= 6 && !found; --size)
            for (int y = 0; y < 12 && !found; ++y)
                for (int x = 1; x < W - 1 && !found; ++x)
                    found = sameFigure(icon, referenceFigure(c.text, x, y, size));
        EXPECT_TRUE(found) << c.text;
    }
}

// A panel of another size gets the level icon drawn for its size, not the 32-pixel one scaled: the
// figure in proportion and inside the icon, the bar at the bottom with its outline, every pixel one of
// the icon's own colours.
TEST_F(LevelIcon, DrawnAgainForEachPanelSize)
{
    const QRgb face = opaque(vcl::clBtnFace);
    const QRgb text = opaque(vcl::clWindowText);
    for (WORD freeRam : {7, 42, 512, 1536, 21760}) {
        for (WORD busy : {0, 1}) {
            drawn(freeRam, busy);
            const HICON handle = form->TrayIcon1->Icon()->Handle();
            const QRgb bar = busy ? qRgb(255, 255, 0) : qRgb(0, 255, 0);
            for (int size : {16, 22, 24, 44, 48, 64, 96}) {
                SCOPED_TRACE(std::to_string(freeRam) + " at " + std::to_string(size));
                const QImage image = platform::gdi::iconImageAt(handle, size).convertToFormat(QImage::Format_ARGB32);
                ASSERT_EQ(image.size(), QSize(size, size));
                const int barTop = size * BarTop / H;
                std::set<QRgb> colours;
                int ink = 0;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x) {
                        const QRgb p = image.pixel(x, y);
                        colours.insert(p);
                        ASSERT_EQ(qAlpha(p), 255) << x << "," << y;
                        if (y < barTop)
                            ink += p == text;
                    }
                EXPECT_EQ(colours, (std::set<QRgb>{face, text, qRgb(0, 0, 0), bar}));
                EXPECT_GT(ink, size / 4);
                // The bar: outlined at the bottom row and both edges, its colour inside.
                EXPECT_EQ(image.pixel(0, size - 1), qRgb(0, 0, 0));
                EXPECT_EQ(image.pixel(size - 1, size - 2), qRgb(0, 0, 0));
                EXPECT_EQ(image.pixel(size / 2, size - 1 - size / 16 - 1), bar);
                if (freeRam >= 1000)
                    for (int y = 0; y < barTop; ++y) {
                        EXPECT_EQ(image.pixel(0, y), face) << y;
                        EXPECT_EQ(image.pixel(size - 1, y), face) << y;
                    }
            }
        }
    }
}

// In a 16-pixel panel a font's letters fall apart; the figure is drawn in the small pixel font instead,
// letter for letter: the glyphs of the text stand above the bar, side by side with a blank column between.
TEST_F(LevelIcon, AtSixteenPixelsTheFigureIsDrawnInThePixelFont)
{
    const auto& glyphs = pixelGlyphs();
    const QRgb text = opaque(vcl::clWindowText);
    for (const auto& [freeRam, figure] : {std::pair<WORD, std::string>{21760, "21G"}, {10188, "9.9G"}, {1536, "1.5G"}, {1024, "1.0G"},
                                     {3482, "3.4G"}, {6861, "6.7G"}, {9114, "8.9G"}}) {
        SCOPED_TRACE(figure);
        // The figure's rows, the letters joined by a blank column.
        std::vector<std::string> rows(5);
        for (char c : figure)
            for (int r = 0; r < 5; ++r)
                rows[r] += (rows[r].empty() ? "" : ".") + glyphs.at(c)[r];
        drawn(freeRam, 0);
        const QImage image =
            platform::gdi::iconImageAt(form->TrayIcon1->Icon()->Handle(), 16).convertToFormat(QImage::Format_ARGB32);
        // Exactly where the ink is, and nowhere else above the bar.
        int left = 16, top = 16, right = -1, bottom = -1;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                if (image.pixel(x, y) == text) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_EQ(bottom - top + 1, 5);
        std::vector<std::string> seen(5);
        for (int r = 0; r < 5; ++r)
            for (int x = left; x <= right; ++x)
                seen[r] += image.pixel(x, top + r) == text ? '#' : '.';
        EXPECT_EQ(seen, rows);
    }
}

namespace {

// The figure above the bar of a small icon, read as a person reads it: the ink's columns split where a
// column of background stands between them, each group one glyph of the pixel font. Empty when the ink
// is not five rows high or a group is no glyph (two glyphs that touch read as none).
std::string readFigure(const QImage& image, int barTop, QRgb ink)
{
    int top = image.height(), bottom = -1;
    std::vector<bool> inkColumn(image.width(), false);
    for (int y = 0; y < barTop; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == ink) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                inkColumn[x] = true;
            }
    if (bottom - top + 1 != 5)
        return {};
    std::string figure;
    for (int x = 0; x < image.width();) {
        if (!inkColumn[x]) {
            ++x;
            continue;
        }
        int end = x;
        while (end < image.width() && inkColumn[end])
            ++end;
        std::vector<std::string> rows(5);
        for (int r = 0; r < 5; ++r)
            for (int c = x; c < end; ++c)
                rows[r] += image.pixel(c, top + r) == ink ? '#' : '.';
        char found = 0;
        for (const auto& [c, glyph] : pixelGlyphs())
            if (glyph == rows)
                found = c;
        if (!found)
            return {};
        figure += found;
        x = end;
    }
    return figure;
}

// What the level icon is to say for a figure: the megabytes up to 999 (".128" from 100), gigabytes
// from 1000 MB with one decimal below 10 GB ("9.9G") and none from there ("21G").
std::string expectedFigure(WORD freeRam)
{
    if (freeRam < 100)
        return std::to_string(freeRam);
    if (freeRam < 1000)
        return "." + std::to_string(freeRam);
    const long tenths = std::lround(freeRam * 10.0 / 1024.0);
    if (tenths < 100)
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "G";
    return std::to_string(std::lround(freeRam / 1024.0)) + "G";
}

}  // namespace

// In the smallest panels (16 pixels, and the 14-pixel window trayer gives an icon there) every figure,
// 0 to 65535, reads right letter by letter in the pixel font, with a column of background between
// glyphs. Where "9.9G" cannot fit, the decimal figure drops its unit and still reads as gigabytes (the
// megabyte figures have no decimal); a whole number of gigabytes keeps its "G".
TEST_F(LevelIcon, EveryFigureReadsRightInTheSmallestPanels)
{
    const QRgb text = opaque(vcl::clWindowText);
    std::map<std::string, WORD> classes;  // each text once: the figures of one text draw alike
    for (unsigned freeRam = 0; freeRam <= 65535; ++freeRam)
        classes.emplace(expectedFigure(static_cast<WORD>(freeRam)), static_cast<WORD>(freeRam));
    ASSERT_EQ(classes.size(), 1000u + 90u + 55u);
    for (const auto& [figure, freeRam] : classes) {
        drawn(freeRam, 0);
        const HICON handle = form->TrayIcon1->Icon()->Handle();
        for (int size : {14, 16}) {
            SCOPED_TRACE(figure + " at " + std::to_string(size));
            const QImage image = platform::gdi::iconImageAt(handle, size).convertToFormat(QImage::Format_ARGB32);
            const std::string read = readFigure(image, size * BarTop / H, text);
            if (figure.find('.') != std::string::npos && figure.back() == 'G')
                EXPECT_TRUE(read == figure || read + "G" == figure) << read;
            else
                EXPECT_EQ(read, figure);
        }
    }
}

// At every panel size, and at twice the small ones on screens at scale 2, the whole figure stays inside
// the icon: no ink in the outermost column on the right, where the last digit would be cut (".999" read
// ".99(" at 44 pixels). The sheet of every figure class at each size is written to the build folder for
// the documentation (docs/level-figures.png).
TEST_F(LevelIcon, EveryFigureClassInsideTheIconAtEverySize)
{
    const QRgb text = opaque(vcl::clWindowText);
    const WORD figures[] = {7, 42, 128, 999, 1000, 5017, 10188, 10189, 21760, 65535};
    const int sizes[] = {14, 16, 22, 24, 30, 32, 44, 48, 64};
    constexpr int Zoom = 3, Gap = 6;
    int sheetWidth = Gap, sheetHeight = Gap;
    for (int size : sizes)
        sheetHeight += size * Zoom + Gap;
    sheetWidth += static_cast<int>(std::size(figures)) * (64 * Zoom + Gap);
    QImage sheet(sheetWidth, sheetHeight, QImage::Format_ARGB32);
    sheet.fill(qRgb(255, 255, 255));
    for (std::size_t column = 0; column < std::size(figures); ++column) {
        drawn(figures[column], 0);
        const HICON handle = form->TrayIcon1->Icon()->Handle();
        int top = Gap;
        for (int size : sizes) {
            SCOPED_TRACE(std::to_string(figures[column]) + " at " + std::to_string(size));
            const QImage image = platform::gdi::iconImageAt(handle, size).convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(image.size(), QSize(size, size));
            const int barTop = size * BarTop / H;
            int ink = 0;
            for (int y = 0; y < barTop; ++y) {
                EXPECT_NE(image.pixel(size - 1, y), text) << y;
                for (int x = 0; x < size; ++x)
                    ink += image.pixel(x, y) == text;
            }
            EXPECT_GE(ink, 5);
            const QImage zoomed = image.scaled(size * Zoom, size * Zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            for (int y = 0; y < zoomed.height(); ++y)
                for (int x = 0; x < zoomed.width(); ++x)
                    sheet.setPixel(Gap + static_cast<int>(column) * (64 * Zoom + Gap) + x, top + y, zoomed.pixel(x, y));
            top += size * Zoom + Gap;
        }
    }
    if (const char* build = std::getenv("PELMORA_BUILD_DIR"))
        sheet.save(QString::fromLocal8Bit(build) + QStringLiteral("/level-figures.png"));
}
