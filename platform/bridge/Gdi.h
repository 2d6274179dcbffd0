// Text drawn by the system's GDI into a bitmap of its own and handed back as ink coverage, and real
// icons made from our pixels, for the native framework backend and our icon handles. Standard types
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::bridge {

struct FontRequest {
    std::string face;
    int pixelHeight = 13;  // the character height (the cell less its internal leading)
    bool bold = false, italic = false, underline = false, strikeOut = false;
};

struct TextMetrics {
    int width = 0;    // the advance of the whole text
    int height = 0;   // the character cell's height
    int ascent = 0;
    int capHeight = 0;
};

// The text's metrics in the font; zeros when the font cannot be made.
TextMetrics measureText(const FontRequest& font, const std::string& text);

// The text drawn without smoothing with its cell's top left corner at (0, 0) on a bitmap of
// metrics.width x metrics.height: one byte per pixel, row after row, nonzero where the text inks.
std::vector<std::uint8_t> drawText(const FontRequest& font, const std::string& text, TextMetrics& metrics);

// A real icon (HICON) of width x height from 0xAARRGGBB pixels, row after row from the top; alpha 0 is
// transparent, anything else opaque. Null on failure. Freed with destroyIcon.
void* createIcon(int width, int height, const std::vector<std::uint32_t>& pixels);
void destroyIcon(void* icon);

}  // namespace platform::bridge
