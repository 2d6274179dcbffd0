// What the shared canvas (vcl/Canvas.cpp) needs of the Qt backend's pixels: RGB32 rows of a QImage.
#pragma once

#include "vcl/Graphics.h"
#include "win32/GdiObjects.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <string>

namespace vcl::surface {

inline int width(const QImage& image) { return image.width(); }
inline int height(const QImage& image) { return image.height(); }
// Writing detaches the image from the copies that share it (the last text's pixels handed back).
inline std::uint32_t* line(QImage& image, int y) { return reinterpret_cast<std::uint32_t*>(image.scanLine(y)); }
inline const std::uint32_t* line(const QImage& image, int y)
{
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}
inline QImage snapshot(const QImage& image) { return image.copy(); }

// What a text's pixels depend on beyond the canvas's own font: the application's font fills in the
// attributes the font leaves unset.
using TextEnvironment = QFont;
inline TextEnvironment textEnvironment() { return QGuiApplication::font(); }

// The toolkit's part of a text step: the text and its font.
void describeText(platform::gdi::DrawStep& step, const std::string& text, const TFont& font);

}  // namespace vcl::surface
