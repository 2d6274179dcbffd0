// The framework's graphics in the native backend: text through the system's GDI without smoothing,
// bitmaps resized in our own pixel buffers. The rest of the canvas is the same in every backend
// (vcl/Canvas.cpp).
#include "vcl/Graphics.h"

#include "vcl/win32/Surface.h"
#include "win32/windows/GdiObjects.h"

#include <algorithm>
#include <cstdlib>

namespace vcl {

namespace {

platform::gdi::Font fontSpec(const TFont& font)
{
    platform::gdi::Font f;
    f.face = font.Name;
    f.pixelHeight = std::max(1, std::abs(font.Height()));
    f.bold = font.Style.count(fsBold) > 0;
    f.italic = font.Style.count(fsItalic) > 0;
    f.underline = font.Style.count(fsUnderline) > 0;
    f.strikeOut = font.Style.count(fsStrikeOut) > 0;
    return f;
}

}  // namespace

void surface::describeText(platform::gdi::DrawStep& step, const std::string& text, const TFont& font)
{
    step.text = text;
    step.font = fontSpec(font);
}

int TCanvas::drawText(int X, int Y, const std::string& Text)
{
    const bool paperSolid = m_brush.Style != bsClear;
    const auto metrics = platform::gdi::drawText(m_target.image, X, Y, Text, fontSpec(m_font), pixelFor(m_font.Color),
                                                 paperSolid ? pixelFor(m_brush.Color) : 0, paperSolid);
    m_penPos = POINT{X + metrics.width, Y};
    return metrics.width;
}

int TCanvas::TextWidth(const std::string& Text) const
{
    return platform::gdi::measureText(fontSpec(m_font), Text).width;
}

int TCanvas::TextHeight(const std::string& Text) const
{
    return platform::gdi::measureText(fontSpec(m_font), Text).height;
}

void TBitmap::SetSize(int AWidth, int AHeight)
{
    if (AWidth == Width() && AHeight == Height())
        return;
    platform::gdi::Image image(AWidth, AHeight);
    const platform::gdi::Image& old = m_pixels->image;
    if (!old.isNull() && !image.isNull()) {
        for (int y = 0; y < std::min(old.height, image.height); ++y)
            std::copy(old.line(y), old.line(y) + std::min(old.width, image.width), image.line(y));
        m_pixels->stepsComplete = false;  // what was drawn keeps its place, not its proportion
    }
    m_pixels->image = std::move(image);
    Changed();
}

}  // namespace vcl
