// The framework's graphics that are the same in every backend: colours, the canvas's own drawing rules
// (rectangles without their right and bottom edges, lines without their last point), the drawing steps
// a bitmap keeps, the last text handed back, bitmaps and icons behind their handles. Each backend's
// Surface.h says how its pixels are reached; its Graphics.cpp draws and measures text and resizes.
#include "vcl/Graphics.h"

#include "vcl/SysUtils.h"
#include "win32/Gdi.h"

#if defined(PELMORA_VCL_WIN32)
#include "vcl/win32/Surface.h"
#else
#include "vcl/qt/Surface.h"
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace vcl {

namespace {

std::uint32_t toPixel(TColor rgb)
{
    const auto c = static_cast<std::uint32_t>(rgb);
    return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

TColor fromPixel(std::uint32_t pixel)
{
    return static_cast<TColor>((pixel >> 16 & 0xFFu) | (pixel & 0xFF00u) | (pixel & 0xFFu) << 16);
}

// The platform's nearest of black and white for a colour drawn on a monochrome bitmap.
std::uint32_t toMonochrome(std::uint32_t pixel)
{
    const unsigned sum = (pixel >> 16 & 0xFFu) + (pixel >> 8 & 0xFFu) + (pixel & 0xFFu);
    return sum > 3 * 127 ? 0xFFFFFFFFu : 0xFF000000u;
}

bool contains(const native::Image& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < surface::width(image) && y < surface::height(image);
}

// The last text drawn on an icon-sized surface, with every input its pixels depend on. A tray icon
// drawn again each second from the same figure asks for the same drawing each time; finding the font,
// shaping the text and painting it was most of the icon's cost, so the pixels are handed back instead.
// One drawing is kept: the icon is redrawn whole each time, so its one text drawing is the last.
struct LastText {
    native::Image before;  // the surface as the drawing found it
    bool monochrome = false;
    int x = 0, y = 0;
    std::string text;
    std::string fontName;
    int fontSize = 0;
    TFontStyles fontStyle;
    int pixelsPerInch = 0;
    surface::TextEnvironment environment;
    std::uint32_t ink = 0, paper = 0;
    bool paperSolid = false;

    native::Image after;
    int width = 0;
};

// Surfaces up to this size in each direction are icon-sized; on larger ones the comparison would cost
// more than it saves and the same drawing seldom comes twice.
constexpr int LastTextMaxSide = 64;

std::mutex lastTextLock;
LastText lastText;
std::atomic<std::uint64_t> textDrawings{0};

}  // namespace

TColor ColorToRGB(TColor Color)
{
    if (Color < 0)
        return static_cast<TColor>(GetSysColor(Color & 0xFF));
    return Color;
}

int TFont::Height() const
{
    // Rounded half away from zero, as the platform's MulDiv does.
    const long scaled = static_cast<long>(Size) * PixelsPerInch;
    const long rounded = scaled >= 0 ? (scaled + 36) / 72 : -((-scaled + 36) / 72);
    return -static_cast<int>(rounded);
}

// --- TCanvas ---------------------------------------------------------------------------------------

TCanvas::TCanvas(platform::gdi::BitmapPixels& target)
    : Font(&m_font), Pen(&m_pen), Brush(&m_brush), m_target(target)
{
}

std::uint32_t TCanvas::pixelFor(TColor color) const
{
    const std::uint32_t pixel = toPixel(ColorToRGB(color));
    return m_target.monochrome ? toMonochrome(pixel) : pixel;
}

void TCanvas::fill(int x1, int y1, int x2, int y2, std::uint32_t pixel, bool record)
{
    if (record) {
        platform::gdi::DrawStep step;
        step.x1 = x1;
        step.y1 = y1;
        step.x2 = x2;
        step.y2 = y2;
        step.pixel = pixel;
        m_target.steps.push_back(std::move(step));
    }
    native::Image& image = m_target.image;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, surface::width(image));
    y2 = std::min(y2, surface::height(image));
    for (int y = y1; y < y2; ++y) {
        std::uint32_t* line = surface::line(image, y);
        std::fill(line + x1, line + std::max(x1, x2), pixel);
    }
}

void TCanvas::plot(int x, int y, std::uint32_t pixel)
{
    m_target.stepsComplete = false;
    if (contains(m_target.image, x, y))
        surface::line(m_target.image, y)[x] = pixel;
}

void TCanvas::FillRect(const TRect& Rect)
{
    if (m_brush.Style == bsClear)
        return;
    fill(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, pixelFor(m_brush.Color));
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    if (X2 < X1)
        std::swap(X1, X2);
    if (Y2 < Y1)
        std::swap(Y1, Y2);
    if (m_pen.Style == psClear) {
        if (m_brush.Style != bsClear)
            fill(X1, Y1, X2, Y2, pixelFor(m_brush.Color));
        return;
    }
    if (m_brush.Style != bsClear)
        fill(X1 + 1, Y1 + 1, X2 - 1, Y2 - 1, pixelFor(m_brush.Color));
    const std::uint32_t pen = pixelFor(m_pen.Color);
    fill(X1, Y1, X2, Y1 + 1, pen);
    fill(X1, Y2 - 1, X2, Y2, pen);
    fill(X1, Y1, X1 + 1, Y2, pen);
    fill(X2 - 1, Y1, X2, Y2, pen);
}

void TCanvas::MoveTo(int X, int Y) { m_penPos = POINT{X, Y}; }

void TCanvas::LineTo(int X, int Y)
{
    if (m_pen.Style != psClear) {
        const std::uint32_t pen = pixelFor(m_pen.Color);
        // Bresenham from the pen position, stopping before (X, Y).
        int x = m_penPos.x, y = m_penPos.y;
        const int dx = std::abs(X - x), sx = x < X ? 1 : -1;
        const int dy = -std::abs(Y - y), sy = y < Y ? 1 : -1;
        int err = dx + dy;
        while (x != X || y != Y) {
            plot(x, y, pen);
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }
    m_penPos = POINT{X, Y};
}

void TCanvas::TextOut(int X, int Y, const std::string& Text)
{
    const native::Image& image = m_target.image;
    const bool iconSized = !image.isNull() && surface::width(image) <= LastTextMaxSide &&
                           surface::height(image) <= LastTextMaxSide;
    if (!iconSized) {
        ++textDrawings;
        recordText(X, Y, Text, drawText(X, Y, Text));
        return;
    }
    LastText now;
    now.before = surface::snapshot(image);
    now.monochrome = m_target.monochrome;
    now.x = X;
    now.y = Y;
    now.text = Text;
    now.fontName = m_font.Name;
    now.fontSize = m_font.Size;
    now.fontStyle = m_font.Style;
    now.pixelsPerInch = m_font.PixelsPerInch;
    now.environment = surface::textEnvironment();
    now.ink = pixelFor(m_font.Color);
    now.paperSolid = m_brush.Style != bsClear;
    now.paper = now.paperSolid ? pixelFor(m_brush.Color) : 0;
    {
        std::lock_guard guard(lastTextLock);
        const LastText& last = lastText;
        if (!last.after.isNull() && now.x == last.x && now.y == last.y && now.text == last.text &&
            now.monochrome == last.monochrome && now.ink == last.ink && now.paper == last.paper &&
            now.paperSolid == last.paperSolid && now.fontName == last.fontName && now.fontSize == last.fontSize &&
            now.fontStyle == last.fontStyle && now.pixelsPerInch == last.pixelsPerInch &&
            now.environment == last.environment && now.before == last.before) {
            // Shared until either side is drawn on again.
            m_target.image = last.after;
            m_penPos = POINT{X + last.width, Y};
            recordText(X, Y, Text, last.width);
            return;
        }
    }
    ++textDrawings;
    now.width = drawText(X, Y, Text);
    recordText(X, Y, Text, now.width);
    now.after = surface::snapshot(m_target.image);
    std::lock_guard guard(lastTextLock);
    lastText = std::move(now);
}

std::uint64_t TCanvas::TextDrawings() { return textDrawings.load(); }

void TCanvas::recordText(int X, int Y, const std::string& Text, int width)
{
    platform::gdi::DrawStep step;
    step.kind = platform::gdi::DrawStep::Text;
    step.x1 = X;
    step.y1 = Y;
    step.x2 = width;
    step.pixel = pixelFor(m_font.Color);
    step.paperSolid = m_brush.Style != bsClear;
    step.paper = step.paperSolid ? pixelFor(m_brush.Color) : 0;
    surface::describeText(step, Text, m_font);
    m_target.steps.push_back(std::move(step));
}

TColor TCanvas::Pixels(int X, int Y) const
{
    const native::Image& image = m_target.image;
    if (!contains(image, X, Y))
        return -1;
    return fromPixel(surface::line(image, Y)[X]);
}

void TCanvas::SetPixel(int X, int Y, TColor Color) { plot(X, Y, pixelFor(Color)); }

// --- TGraphic, TBitmap -------------------------------------------------------------------------------

void TGraphic::Changed()
{
    if (OnChange)
        OnChange(this);
}

TBitmap::TBitmap() : TBitmap(std::make_shared<platform::gdi::BitmapPixels>()) {}

TBitmap::TBitmap(std::shared_ptr<platform::gdi::BitmapPixels> pixels)
    : Canvas(new TCanvas(*pixels)), m_pixels(std::move(pixels))
{
}

TBitmap::~TBitmap()
{
    if (m_handle)
        platform::gdi::removeBitmap(m_handle);
    delete Canvas;
}

bool TBitmap::Empty() const { return m_pixels->image.isNull(); }
int TBitmap::Width() const { return surface::width(m_pixels->image); }
int TBitmap::Height() const { return surface::height(m_pixels->image); }
void TBitmap::SetWidth(int Value) { SetSize(Value, Height()); }
void TBitmap::SetHeight(int Value) { SetSize(Width(), Value); }

bool TBitmap::Monochrome() const { return m_pixels->monochrome; }

void TBitmap::SetMonochrome(bool Value)
{
    if (Value == m_pixels->monochrome)
        return;
    m_pixels->monochrome = Value;
    if (Value) {
        native::Image& image = m_pixels->image;
        for (int y = 0; y < surface::height(image); ++y) {
            std::uint32_t* line = surface::line(image, y);
            for (int x = 0; x < surface::width(image); ++x)
                line[x] = toMonochrome(line[x]);
        }
        for (auto& step : m_pixels->steps) {
            step.pixel = toMonochrome(step.pixel);
            step.paper = toMonochrome(step.paper);
        }
    }
    Changed();
}

HBITMAP TBitmap::Handle()
{
    if (!m_handle)
        m_handle = platform::gdi::addBitmap(m_pixels);
    return m_handle;
}

const native::Image& TBitmap::Image() const { return m_pixels->image; }

// --- TIcon ---------------------------------------------------------------------------------------

// One icon handle, shared by the icons assigned to one another and freed with the last of them.
struct TIcon::Shared {
    explicit Shared(HICON h) : handle(h) {}
    ~Shared()
    {
        if (handle)
            DestroyIcon(handle);
    }
    HICON handle;
};

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

bool TIcon::Empty() const { return !m_image || !m_image->handle; }
int TIcon::Width() const { return surface::width(Image()); }
int TIcon::Height() const { return surface::height(Image()); }
HICON TIcon::Handle() const { return m_image ? m_image->handle : nullptr; }

void TIcon::SetHandle(HICON Value)
{
    m_image = Value ? std::make_shared<Shared>(Value) : nullptr;
    Changed();
}

void TIcon::Assign(const TIcon* Source)
{
    if (Source == this)
        return;
    m_image = Source ? Source->m_image : nullptr;
    Changed();
}

void TIcon::LoadFromResourceName(HINSTANCE Instance, const std::string& ResName)
{
    HICON icon = LoadIconA(Instance, ResName.c_str());
    if (!icon)
        throw Exception(FormatMessage1("Resource %s not found", ResName));
    SetHandle(icon);
}

native::Image TIcon::Image() const { return platform::gdi::iconImage(Handle()); }

}  // namespace vcl
