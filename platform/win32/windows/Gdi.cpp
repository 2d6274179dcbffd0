// Icons, bitmaps and system colours on Windows: our own handles and pixels, as on every platform, with
// text through the system's GDI and a real icon made from ours whenever the shell needs one.
#include "win32/Gdi.h"

#include "bridge/Gdi.h"
#include "bridge/Window.h"
#include "win32/Window.h"
#include "win32/GdiShared.h"
#include "win32/windows/GdiObjects.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

// Serves only as an identity here: LoadIconA compares its instance argument with it and does not
// read through it.
const HINSTANCE HInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));

namespace platform::gdi {

// Fills a half-open rectangle, right and bottom edges excluded, after clipping it to the image. In
// an image 16 wide and high, fill(-3, 2, 5, 4) writes columns 0 to 4 of rows 2 and 3.
void Image::fill(int x1, int y1, int x2, int y2, std::uint32_t pixel)
{
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width);
    y2 = std::min(y2, height);
    // Clipping can leave x2 below x1. Taking the larger of the two as the end makes that an empty
    // span, where std::fill would otherwise run past its end.
    for (int y = y1; y < y2; ++y)
        std::fill(line(y) + x1, line(y) + std::max(x1, x2), pixel);
}

}  // namespace platform::gdi

namespace {

namespace bridge = platform::bridge;
namespace shared = platform::gdi::shared;
using platform::gdi::DrawStep;
using shared::key;
using shared::lower;
using platform::gdi::Image;

// The recorded drawing steps of an icon's mask and colour bitmaps, with the size they were drawn
// at, from which iconArt can draw the icon again at another size.
struct IconDrawing {
    std::vector<DrawStep> mask;
    std::vector<DrawStep> colour;
    int width = 0;
    int height = 0;
};

// One icon behind a handle. LoadIconA sets the resource name and CreateIconIndirect may set the
// drawing; an icon with neither has only its image, and iconArt chooses its method by which of
// them is present.
struct IconEntry {
    Image image;
    // DestroyIcon leaves a shared icon in place, since loadedResources goes on handing out the
    // same handle.
    bool shared = false;
    std::string resource;
    std::shared_ptr<const IconDrawing> drawing;
    // Owned by this entry: nativeIcon makes them and DestroyIcon must destroy them before the
    // entry goes.
    std::map<int, void*> native;  // real icons by size
};

struct GdiTable {
    std::map<std::uintptr_t, IconEntry> icons;
    std::map<std::string, HICON> loadedResources;
    // name (lower case, without ".xpm") -> text, the icon files and the panel files
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> panelFiles;
};

GdiTable& table()
{
    // Not deleted at exit, so objects destroyed late can still look up and release their icons.
    static auto* t = new GdiTable;
    return *t;
}

// Makes one ARGB image from the pair. A set mask pixel becomes 0, fully transparent; any other
// takes the colour with its alpha forced to opaque, so 0x00112233 becomes 0xFF112233. Both images
// must have the same size, as one index serves both.
Image combine(const Image& mask, const Image& colour)
{
    Image image(colour.width, colour.height, 0);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = shared::maskSet(mask.pixels[i]) ? 0u : (colour.pixels[i] | 0xFF000000u);
    return image;
}

// "Name-16" -> ("name", 16); ("name", 0) without a size.
std::pair<std::string, int> splitSize(const std::string& base)
{
    // The last dash is the one that counts, and only digits may follow it: "my-icon-32" gives
    // ("my-icon", 32), while "tool-" and "a-b2" stay whole.
    const auto dash = base.rfind('-');
    if (dash != std::string::npos && dash + 1 < base.size() &&
        std::all_of(base.begin() + dash + 1, base.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return {lower(base.substr(0, dash)), std::stoi(base.substr(dash + 1))};
    return {lower(base), 0};
}

// Collects the pictures of one name in all its sizes, so "Name-16" and "Name-32" both answer to
// "name". Texts that do not decode to an image are left out.
std::vector<Image> imagesOf(const std::map<std::string, std::string>& files, const std::string& name)
{
    std::vector<Image> images;
    const std::string wanted = lower(name);
    for (const auto& [base, text] : files)
        if (splitSize(base).first == wanted)
            if (Image image = platform::gdi::readXpm(text); !image.isNull())
                images.push_back(std::move(image));
    return images;
}

// Decodes a name's panel pictures on first request and keeps the result, an empty one too. Files
// added for that name later are not seen, so they must be registered first. The returned reference
// stays valid because std::map does not move its elements.
const std::vector<Image>& panelArt(const std::string& name)
{
    static std::map<std::string, std::vector<Image>> decoded;
    const std::string k = lower(name);
    if (auto it = decoded.find(k); it != decoded.end())
        return it->second;
    return decoded.emplace(k, imagesOf(table().panelFiles, name)).first->second;
}

// Nearest-neighbour scaling: pixel art is never blended.
Image scaled(const Image& source, int width, int height)
{
    Image out(width, height, 0);
    // Integer division picks the source pixel: from 32 to 16 wide, column 5 reads column 10; from
    // 16 to 32, columns 10 and 11 both read column 5. The last column stays inside the source.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.line(y)[x] = source.pixel(x * source.width / width, y * source.height / height);
    return out;
}

// The text, and for a number with decimals and a unit ("9.9G") the number alone.
std::vector<std::string> smallForms(const std::string& text)
{
    std::vector<std::string> forms{text};
    std::size_t end = text.size();
    while (end > 0 && std::isalpha(static_cast<unsigned char>(text[end - 1])))
        --end;
    // "9.9G" yields "9.9G" and then "9.9". "12G" yields only itself for want of a point, and so
    // does "G", which has no digit.
    if (end < text.size() && end > 0 && std::isdigit(static_cast<unsigned char>(text[end - 1])) &&
        text.substr(0, end).find('.') != std::string::npos)
        forms.push_back(text.substr(0, end));
    return forms;
}

bool drawSmall(Image& image, int from, int to, int baseline, const DrawStep& step)
{
    // The full text is offered ahead of its shorter form. Pixels that fall outside the image are
    // dropped one by one.
    return shared::drawSmall(smallForms(step.text), from, to, baseline, [&](int x, int y) {
        if (image.contains(x, y))
            image.line(y)[x] = step.pixel;
    });
}

// A text's metrics, measured once: the level icon drawn again each second for the shell's size asks
// for the same few texts every time, and the system makes a font afresh for each measurement.
bridge::TextMetrics measured(const platform::gdi::Font& font, const std::string& text)
{
    using Key = std::tuple<std::string, int, bool, bool, bool, bool, std::string>;
    static std::map<Key, bridge::TextMetrics> cache;
    // Fonts that agree in these fields share a measurement, so a new font field that changes the
    // size of text has to join the key.
    const Key k{font.face, font.pixelHeight, font.bold, font.italic, font.underline, font.strikeOut, text};
    if (auto it = cache.find(k); it != cache.end())
        return it->second;
    // Texts that keep changing would otherwise grow the cache without limit. Emptying it cannot
    // hurt callers, who hold copies of the metrics.
    if (cache.size() >= 1024)
        cache.clear();
    return cache.emplace(k, bridge::measureText(font, text)).first->second;
}

}  // namespace

namespace platform::gdi {

bridge::TextMetrics measureText(const Font& font, const std::string& text) { return measured(font, text); }

bridge::TextMetrics drawText(Image& image, int x, int y, const std::string& text, const Font& font,
                             std::uint32_t ink, std::uint32_t paper, bool paperSolid)
{
    bridge::TextMetrics metrics;
    // This call also fills in the metrics, which the paper and the loop below depend on.
    const std::vector<std::uint8_t> coverage = bridge::drawText(font, text, metrics);
    // The paper goes down before the ink, or it would cover the letters.
    if (paperSolid)
        image.fill(x, y, x + metrics.width, y + metrics.height, paper);
    // Coverage holds one byte per pixel, row after row, metrics.width to a row. Any nonzero byte
    // sets the full ink colour without blending; empty coverage draws nothing.
    for (int row = 0; row < metrics.height && !coverage.empty(); ++row)
        for (int col = 0; col < metrics.width; ++col)
            if (coverage[static_cast<std::size_t>(row) * metrics.width + col] && image.contains(x + col, y + row))
                image.line(y + row)[x + col] = ink;
    return metrics;
}

// Stores the image under a fresh handle. Unless it is shared, the entry stays until DestroyIcon is
// called for it.
HICON addIcon(Image image, bool shared)
{
    auto& t = table();
    const auto handle = shared::nextHandle();
    IconEntry entry;
    entry.image = std::move(image);
    entry.shared = shared;
    t.icons[handle] = std::move(entry);
    return reinterpret_cast<HICON>(handle);
}

// Returns a copy, or a null image for an unknown handle.
Image iconImage(HICON icon)
{
    auto& icons = table().icons;
    auto it = icons.find(key(icon));
    return it == icons.end() ? Image() : it->second.image;
}

// | a step at scale s        | drawn on                                                            |
// | fill x1..x2              | floor(x1 s) .. round(x2 s), at least one pixel: thin edges stay      |
// | text at x1, width w      | from ceil(x1 s) to floor((x1 + w) s), never past the square's edge   |
// | text font of p pixels    | round(p s) pixels, made smaller until the width above is kept        |
// | capitals under 7 px high,| the pixel font above, in the middle of those columns, where it has   |
// | or a square of 16 or less| every letter and a form of the text keeps within them                |
Image redraw(const std::vector<DrawStep>& steps, int width, int height, int size)
{
    Image image(size, size);
    // Also keeps the scale factors below from dividing by zero.
    if (width <= 0 || height <= 0 || size <= 0)
        return image;
    const double sx = double(size) / width, sy = double(size) / height;
    for (const DrawStep& step : steps) {
        if (step.kind == DrawStep::Fill) {
            // Drawn at 32 and wanted at 16, a line from 3 to 4 becomes floor(1.5) = 1 to round(2)
            // = 2, so it keeps one pixel.
            const auto [x1, x2] = shared::scaledEdges(step.x1, step.x2, sx);
            const auto [y1, y2] = shared::scaledEdges(step.y1, step.y2, sy);
            image.fill(x1, y1, x2, y2, step.pixel);
            continue;
        }
        const auto [x, y, right, room] = shared::scaledText(step.x1, step.y1, step.x2, sx, sy, size);
        Font font = step.font;
        // Halves round up: a font of 13 pixels at half scale gets 7. The height is kept at 1 or
        // more.
        font.pixelHeight = std::max(1, static_cast<int>(std::lround(std::max(1, font.pixelHeight) * sy)));
        // Shrinks a pixel at a time until the text fits its room. At height 1 it stops, even if
        // the text is still too wide.
        while (font.pixelHeight > 1 && measured(font, step.text).width > room)
            --font.pixelHeight;
        const bridge::TextMetrics metrics = measured(font, step.text);
        // Painted once here, at the size of the fitted font, for either way of lettering; drawText
        // is therefore called below without paper.
        if (step.paperSolid)
            image.fill(x, y, x + metrics.width, y + metrics.height, step.paper);
        const bool small = metrics.capHeight < shared::SmallFontHeight || size <= shared::SmallSquare;
        // When the pixel font cannot draw the text, this is false and the system's font draws it
        // instead.
        if (small && drawSmall(image, std::max(x, 0), right, y + metrics.ascent, step))
            continue;
        if (!step.text.empty())
            drawText(image, x, y, step.text, font, step.pixel, 0, false);
    }
    return image;
}

Image iconImageAt(HICON icon, int size) { return iconArt(icon)(size); }

// Returns a function that makes the icon's picture at any size asked for, or a null image where it
// has no way to.
std::function<Image(int size)> iconArt(HICON icon)
{
    auto& icons = table().icons;
    auto it = icons.find(key(icon));
    if (it == icons.end())
        return [](int) { return Image(); };
    // These are copied into the function, so it goes on working after the icon has been destroyed.
    const Image image = it->second.image;
    const std::string resource = it->second.resource;
    const auto drawing = it->second.drawing;
    return [image, resource, drawing](int size) {
        if (size <= 0)
            return Image();
        if (image.width == size && image.height == size)
            return image;
        // Mask and colour are redrawn at the same size, as combine needs.
        if (drawing)
            return combine(redraw(drawing->mask, drawing->width, drawing->height, size),
                           redraw(drawing->colour, drawing->width, drawing->height, size));
        // Without steps or a resource there is nothing to draw from; the null image lets
        // nativeIcon fall back to scaling.
        if (resource.empty())
            return Image();
        // The picture drawn for that size, else the largest drawn for a smaller size in the middle of
        // the square, else the smallest with pixels left out.
        const Image* best = nullptr;
        const Image* smallest = nullptr;
        // A local copy that must outlive the pointers above, since they may point into it.
        const std::vector<Image> own = iconResource(resource);
        // Panel pictures come first, so they win an exact match, and the strict comparisons below
        // let them win ties in width too.
        for (const auto* images : {&panelArt(resource), &own})
            for (const Image& candidate : *images) {
                if (candidate.width == size && candidate.height == size)
                    return candidate;
                // Of 16, 24 and 48 wide with 32 wanted, the 24 is kept.
                if (candidate.width < size && (!best || candidate.width > best->width))
                    best = &candidate;
                if (!smallest || candidate.width < smallest->width)
                    smallest = &candidate;
            }
        if (best) {
            Image square(size, size, 0);
            // A 24 pixel picture in a square of 32 starts at (32 - 24) / 2 = 4, and the border
            // around it stays transparent.
            const int left = (size - best->width) / 2, top = (size - best->height) / 2;
            for (int y = 0; y < best->height; ++y)
                std::copy(best->line(y), best->line(y) + best->width, square.line(top + y) + left);
            return square;
        }
        // Reached when no picture is narrower than the size: with 12 wanted and 16 the smallest,
        // the 16 is scaled down.
        return smallest ? scaled(*smallest, size, size) : Image();
    };
}

std::vector<Image> iconResource(const std::string& name)
{
    static std::map<std::string, std::vector<Image>> decoded;
    const std::string k = lower(name);
    if (auto it = decoded.find(k); it != decoded.end())
        return it->second;
    std::vector<Image> images = imagesOf(table().files, name);
    // Widest first: LoadIconA relies on this when it takes the front image as the largest. The
    // sorted list is then kept, even when empty, so a name's files must be added before it is
    // first asked for.
    std::sort(images.begin(), images.end(), [](const Image& a, const Image& b) { return a.width > b.width; });
    return decoded.emplace(k, std::move(images)).first->second;
}

// Returns the system's icon for this size, made on first request. It still belongs to the entry,
// so the caller must not destroy it, and it ceases to be valid once DestroyIcon removes the icon.
void* nativeIcon(HICON icon, int size)
{
    auto& icons = table().icons;
    auto it = icons.find(key(icon));
    if (it == icons.end())
        return nullptr;
    auto& made = it->second.native;
    if (auto m = made.find(size); m != made.end())
        return m->second;
    Image image = iconArt(icon)(size);
    // An icon that cannot be drawn for this size has its stored image scaled instead.
    if (image.isNull())
        image = scaled(it->second.image, size, size);
    void* real = bridge::createIcon(image.width, image.height, image.pixels);
    // A failure is not remembered, so the next call tries again.
    if (real)
        made[size] = real;
    return real;
}

void addResourceFiles(const ResourceFile* files, std::size_t count, bool panel)
{
    auto& target = panel ? table().panelFiles : table().files;
    for (std::size_t i = 0; i < count; ++i) {
        std::string base = files[i].name;
        // The ending is dropped in any letter case; a name that is nothing but ".xpm" is kept
        // whole.
        if (base.size() > 4 && lower(base.substr(base.size() - 4)) == ".xpm")
            base.resize(base.size() - 4);
        // A later file with exactly the same base name replaces the earlier one.
        target[base] = files[i].text;
    }
}

}  // namespace platform::gdi

HICON CreateIconIndirect(PICONINFO piconinfo)
{
    HICON result = nullptr;
    if (piconinfo) {
        auto mask = platform::gdi::bitmap(piconinfo->hbmMask);
        auto colour = platform::gdi::bitmap(piconinfo->hbmColor);
        // Both bitmaps must exist and agree in size, because combine walks them with one index.
        // Otherwise the result stays null.
        if (mask && colour && mask->image.width == colour->image.width &&
            mask->image.height == colour->image.height) {
            result = platform::gdi::addIcon(combine(mask->image, colour->image));
            // Steps are used only when both recordings are complete, since a partial one would
            // redraw a different picture. They are copied, so later drawing on the bitmaps does
            // not alter the icon.
            if (mask->stepsComplete && colour->stepsComplete)
                table().icons[key(result)].drawing = std::make_shared<const IconDrawing>(
                    IconDrawing{mask->steps, colour->steps, colour->image.width, colour->image.height});
        }
    }
    shared::traceCreateIconIndirect(piconinfo, result);
    return result;
}

HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    HICON result = nullptr;
    // In Win32 a value below 0x10000 in place of a name is an integer resource id, not a pointer,
    // and must not be read as text.
    const bool named = lpIconName && reinterpret_cast<std::uintptr_t>(lpIconName) >= 0x10000;
    if ((hInstance == HInstance || !hInstance) && named) {
        auto& loaded = table().loadedResources;
        const std::string name = lower(lpIconName);
        // Repeated loads of a name, in any letter case, return the same handle.
        if (auto it = loaded.find(name); it != loaded.end()) {
            result = it->second;
        } else {
            const int width = shared::standardIconSize(SM_CXICON);
            const int height = shared::standardIconSize(SM_CYICON);
            const auto images = platform::gdi::iconResource(lpIconName);
            if (!images.empty()) {
                auto exact = std::find_if(images.begin(), images.end(),
                                          [&](const Image& i) { return i.width == width && i.height == height; });
                // Without a picture of exactly the standard size, the widest one is scaled to it.
                Image image = exact != images.end() ? *exact : scaled(images.front(), width, height);
                result = platform::gdi::addIcon(std::move(image), true);
                // Set after the icon is added; iconArt needs the name to find the pictures drawn
                // for other sizes.
                table().icons[key(result)].resource = lpIconName;
                loaded[name] = result;
            }
        }
    }
    shared::traceLoadIcon(hInstance, lpIconName, named, result);
    return result;
}

BOOL DestroyIcon(HICON hIcon)
{
    BOOL result = FALSE;
    auto& icons = table().icons;
    if (auto it = icons.find(key(hIcon)); it != icons.end()) {
        // For a shared icon nothing is freed, yet the call still reports success.
        if (!it->second.shared) {
            // The system's icons go first: the entry holds the only record of them, and erasing it
            // does not destroy them.
            for (const auto& [size, real] : it->second.native)
                platform::bridge::destroyIcon(real);
            icons.erase(it);
        }
        result = TRUE;
    }
    shared::traceDestroyIcon(hIcon, result);
    return result;
}

DWORD GetSysColor(int nIndex)
{
    static const int known[] = {COLOR_WINDOW,       COLOR_WINDOWTEXT, COLOR_HIGHLIGHT,   COLOR_HIGHLIGHTTEXT,
                                COLOR_BTNFACE,      COLOR_BTNSHADOW,  COLOR_GRAYTEXT,    COLOR_BTNTEXT,
                                COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT,     COLOR_INFOTEXT,
                                COLOR_INFOBK};
    // An index outside the list gives 0 without asking the system. That is also the value of
    // black, so callers cannot tell the two apart.
    if (std::find(std::begin(known), std::end(known), nIndex) == std::end(known))
        return 0;
    return platform::bridge::sysColor(nIndex);
}
