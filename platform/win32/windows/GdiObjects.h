// The images behind icon and bitmap handles on Windows: our own pixel buffers, drawn by our own rules
// (text through the system's GDI without smoothing), and real icons made from them for the shell.
#pragma once

#include "bridge/Gdi.h"
#include "win32/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gdi {

// 0xAARRGGBB pixels, row after row from the top. An opaque picture keeps alpha 0xFF everywhere; an
// icon's image uses 0 for transparent.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Image() = default;
    Image(int w, int h, std::uint32_t pixel = 0xFFFFFFFFu)
        : width(w > 0 && h > 0 ? w : 0), height(w > 0 && h > 0 ? h : 0),
          pixels(static_cast<std::size_t>(width) * height, pixel)
    {
    }
    bool isNull() const { return pixels.empty(); }
    std::uint32_t* line(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
    const std::uint32_t* line(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
    std::uint32_t pixel(int x, int y) const { return line(y)[x]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // The rectangle [x1, x2) x [y1, y2), cut to the image.
    void fill(int x1, int y1, int x2, int y2, std::uint32_t pixel);
    bool operator==(const Image&) const = default;
};

using Font = bridge::FontRequest;

// One drawing on a bitmap as the framework's canvas made it: a rectangle filled, or a text.
struct DrawStep {
    enum Kind { Fill, Text } kind = Fill;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a fill's rectangle (right and bottom excluded); a text's
                                         // place (x1, y1) and width (x2)
    std::uint32_t pixel = 0;             // the fill's colour, or the text's ink
    std::uint32_t paper = 0;             // the text's background, when paperSolid
    bool paperSolid = false;
    std::string text;
    Font font;
};

// A bitmap's pixels, shared between the bitmap object and its handle, with the steps that made them
// from white while every drawing is one the steps can say, so the picture can be drawn again at
// another size.
struct BitmapPixels {
    Image image;
    bool monochrome = false;
    std::vector<DrawStep> steps;
    bool stepsComplete = true;
};

// The text's metrics in the font (measured once per font and text).
bridge::TextMetrics measureText(const Font& font, const std::string& text);

// The text in the font with its cell's top left corner at (x, y): the cell filled with `paper` first
// when `paperSolid`, the ink without smoothing. Returns the metrics (the width is the advance).
bridge::TextMetrics drawText(Image& image, int x, int y, const std::string& text, const Font& font,
                             std::uint32_t ink, std::uint32_t paper, bool paperSolid);

// The steps drawn again on a size x size square, in proportion (the same rules as on every platform:
// edges land on the nearest pixel, texts shrink to keep their share of the width, a pixel font of our
// own where capitals would fall apart).
Image redraw(const std::vector<DrawStep>& steps, int width, int height, int size);

HBITMAP addBitmap(std::shared_ptr<BitmapPixels> pixels);
void removeBitmap(HBITMAP bitmap);
std::shared_ptr<BitmapPixels> bitmap(HBITMAP bitmap);

HICON addIcon(Image image, bool shared = false);
Image iconImage(HICON icon);
Image iconImageAt(HICON icon, int size);
std::function<Image(int size)> iconArt(HICON icon);
std::vector<Image> iconResource(const std::string& name);

// The real icon for one of ours, drawn for a size x size square; made on first request for that size
// and kept while our icon lives. Null for a handle that is not an icon.
void* nativeIcon(HICON icon, int size);

// An XPM image ("static const char* xpm[] = {...}" text, or its strings): colours given as #RRGGBB,
// #RGB or None (transparent); a null image when the text is not one.
Image readXpm(std::string_view text);

// The program's icon files, compiled in: "IconEnabled.xpm", "MAINICON-16.xpm" with their text.
// `panel` files are the pictures drawn for each panel size. Registered before the first icon loads.
struct ResourceFile {
    const char* name;
    const char* text;
};
void addResourceFiles(const ResourceFile* files, std::size_t count, bool panel);

}  // namespace platform::gdi
