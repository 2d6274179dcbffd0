/*
 * Renders text through GDI into memory and turns plain pixel arrays into icons. Measuring and
 * drawing share one path: a FontDc makes a device context holding the requested font, metricsOf
 * reads the sizes from it, and drawText uses those sizes for the bitmap it reads back as ink.
 * createIcon stands apart and builds a colour bitmap and a mask from the caller's pixels. The icon
 * outlives its call and stays the caller's until destroyIcon.
 */
#include "bridge/Gdi.h"

#include <windows.h>

#include <algorithm>

namespace platform::bridge {

namespace {

// A memory device context with the font selected; everything goes with it.
class FontDc {
public:
    explicit FontDc(const FontRequest& font)
    {
        m_dc = CreateCompatibleDC(nullptr);
        // A negative height asks for the character height, as the framework's fonts give it.
        m_font = CreateFontA(-font.pixelHeight, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic,
                             font.underline, font.strikeOut, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, font.face.c_str());
        // m_old is set only when the context, the font and the selection all succeeded, so ok()
        // needs no other test.
        if (m_dc && m_font)
            m_old = SelectObject(m_dc, m_font);
    }
    ~FontDc()
    {
        // A font should not be deleted while a context holds it, so the old one goes back first.
        // The tests cover a constructor that got only part of the way.
        if (m_old)
            SelectObject(m_dc, m_old);
        if (m_font)
            DeleteObject(m_font);
        if (m_dc)
            DeleteDC(m_dc);
    }
    FontDc(const FontDc&) = delete;
    FontDc& operator=(const FontDc&) = delete;
    bool ok() const { return m_old != nullptr; }
    HDC dc() const { return m_dc; }

private:
    HDC m_dc = nullptr;
    HFONT m_font = nullptr;
    HGDIOBJ m_old = nullptr;
};

TextMetrics metricsOf(HDC dc, const std::string& text)
{
    TextMetrics result;
    TEXTMETRICA tm{};
    if (!GetTextMetricsA(dc, &tm))
        return result;
    SIZE size{0, 0};
    if (!text.empty())
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    result.width = size.cx;
    result.height = tm.tmHeight;
    result.ascent = tm.tmAscent;
    result.capHeight = tm.tmAscent - tm.tmInternalLeading;
    OUTLINETEXTMETRICA otm{};
    otm.otmSize = sizeof otm;
    // Raster fonts do not answer this call and keep the ascent less the internal leading from
    // above.
    if (GetOutlineTextMetricsA(dc, sizeof otm, &otm) && otm.otmsCapEmHeight > 0)
        result.capHeight = static_cast<int>(otm.otmsCapEmHeight);
    return result;
}

}  // namespace

TextMetrics measureText(const FontRequest& font, const std::string& text)
{
    FontDc f(font);
    return f.ok() ? metricsOf(f.dc(), text) : TextMetrics{};
}

std::vector<std::uint8_t> drawText(const FontRequest& font, const std::string& text, TextMetrics& metrics)
{
    std::vector<std::uint8_t> ink;
    FontDc f(font);
    metrics = f.ok() ? metricsOf(f.dc(), text) : TextMetrics{};
    // Empty text ends here with no ink but with its heights in metrics, as the bitmap needs a
    // width above zero.
    if (metrics.width <= 0 || metrics.height <= 0)
        return ink;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = metrics.width;
    info.bmiHeader.biHeight = -metrics.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(f.dc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits)
        return ink;
    HGDIOBJ old = SelectObject(f.dc(), dib);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    const std::size_t count = static_cast<std::size_t>(metrics.width) * metrics.height;
    // At 32 bits a pixel the rows have no padding, so the bitmap is one run of width * height
    // values.
    std::fill(pixels, pixels + count, 0xFFFFFFu);
    SetBkMode(f.dc(), TRANSPARENT);
    SetTextColor(f.dc(), RGB(0, 0, 0));
    TextOutA(f.dc(), 0, 0, text.data(), static_cast<int>(text.size()));
    // GDI may queue drawing calls; the pixels can be read directly only after the queue is
    // flushed.
    GdiFlush();
    ink.resize(count);
    // The top byte carries no colour and is masked off: 0x00000000 is ink and gives 1, 0x00FFFFFF
    // is background and gives 0.
    for (std::size_t i = 0; i < count; ++i)
        ink[i] = (pixels[i] & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
    // The bitmap has to leave the context before it is deleted; f itself goes only at the return.
    SelectObject(f.dc(), old);
    DeleteObject(dib);
    return ink;
}

void* createIcon(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height)
        return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour || !bits)
        return nullptr;
    // The mask: one bit a pixel, rows padded to 16 bits; set where the icon is transparent.
    const int stride = (width + 15) / 16 * 2;
    // A width of 16 gives 2 bytes a row, a width of 17 gives (17 + 15) / 16 * 2 = 4.
    std::vector<std::uint8_t> maskBits(static_cast<std::size_t>(stride) * height, 0);
    auto* out = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            const bool opaque = (p >> 24) != 0;
            out[static_cast<std::size_t>(y) * width + x] = opaque ? (p | 0xFF000000u) : 0u;
            // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of the
            // row.
            if (!opaque)
                maskBits[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
    HBITMAP mask = CreateBitmap(width, height, 1, 1, maskBits.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = colour;
    // CreateIconIndirect copies both bitmaps, so they are deleted below whether or not it
    // succeeded.
    HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    if (mask)
        DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

void destroyIcon(void* icon)
{
    if (icon)
        DestroyIcon(static_cast<HICON>(icon));
}

}  // namespace platform::bridge
