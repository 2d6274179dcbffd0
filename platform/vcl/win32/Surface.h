// What the shared canvas (vcl/Canvas.cpp) needs of the native backend's pixels: our own pixel buffers.
#pragma once

#include "vcl/Graphics.h"
#include "win32/windows/GdiObjects.h"

#include <cstdint>
#include <string>

namespace vcl::surface {

inline int width(const platform::gdi::Image& image) { return image.width; }
inline int height(const platform::gdi::Image& image) { return image.height; }
inline std::uint32_t* line(platform::gdi::Image& image, int y) { return image.line(y); }
inline const std::uint32_t* line(const platform::gdi::Image& image, int y) { return image.line(y); }
inline platform::gdi::Image snapshot(const platform::gdi::Image& image) { return image; }

// A text's pixels depend on nothing beyond the canvas's own font here.
struct TextEnvironment {
    bool operator==(const TextEnvironment&) const = default;
};
inline TextEnvironment textEnvironment() { return {}; }

// The system's part of a text step: the text and its font.
void describeText(platform::gdi::DrawStep& step, const std::string& text, const TFont& font);

}  // namespace vcl::surface
