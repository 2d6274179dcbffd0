/*
 * Keeps the table from bitmap handles to shared pixels, and the arithmetic that carries a drawing
 * over to another size. addBitmap takes a number from nextHandle and files the pixels under it;
 * bitmap and removeBitmap turn the handle back into that number to reach the entry. scaledEdges
 * and scaledText map a step's coordinates to target pixels, while drawSmall hands each inked pixel
 * to a callback and so depends on no image type. The counter and the table are statics that last
 * for the whole process.
 */
#include "win32/GdiShared.h"

#include "Machine.h"
#include "services/Display.h"
#include "win32/Gdi.h"
#include "win32/Trace.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>

namespace platform::gdi {

// The bitmap's pixels are the backend's own (win32/GdiObjects.h and its Windows form); a handle only
// keeps them alive.
struct BitmapPixels;

namespace {

std::map<std::uintptr_t, std::shared_ptr<BitmapPixels>>& bitmaps()
{
    // Never freed: objects that die at exit may still hand handles back.
    static auto* map = new std::map<std::uintptr_t, std::shared_ptr<BitmapPixels>>;
    return *map;
}

// One letter of the pixel font, top row first: each row is `width` characters long and '#' marks
// ink.
struct SmallGlyph {
    char c;
    int width;
    const char* rows[5];
};
constexpr SmallGlyph SmallFont[] = {
    {'0', 3, {"###", "#.#", "#.#", "#.#", "###"}}, {'1', 3, {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', 3, {"###", "..#", "###", "#..", "###"}}, {'3', 3, {"###", "..#", "###", "..#", "###"}},
    {'4', 3, {"#.#", "#.#", "###", "..#", "..#"}}, {'5', 3, {"###", "#..", "###", "..#", "###"}},
    {'6', 3, {"###", "#..", "###", "#.#", "###"}}, {'7', 3, {"###", "..#", "..#", "..#", "..#"}},
    {'8', 3, {"###", "#.#", "###", "#.#", "###"}}, {'9', 3, {"###", "#.#", "###", "..#", "###"}},
    {'G', 4, {".###", "#...", "#.##", "#..#", ".###"}}, {'.', 1, {".", ".", ".", ".", "#"}},
};

const SmallGlyph* smallGlyph(char c)
{
    for (const SmallGlyph& glyph : SmallFont)
        if (c == glyph.c)
            return &glyph;
    return nullptr;
}

// Starting at -1 cancels the blank column added after the last letter: "16" gives -1 + 4 + 4 = 7.
// A result of -1 means the text cannot be drawn, being empty or holding a letter the font lacks.
int smallWidth(const std::string& text)
{
    int width = -1;
    for (char c : text) {
        const SmallGlyph* glyph = smallGlyph(c);
        if (!glyph)
            return -1;
        width += glyph->width + 1;
    }
    return text.empty() ? -1 : width;
}

}  // namespace

std::uintptr_t shared::nextHandle()
{
    static std::uintptr_t last = 0;
    // Counting starts at 1, which leaves 0 free to mean NULL.
    return ++last;
}

HBITMAP addBitmap(std::shared_ptr<BitmapPixels> pixels)
{
    const auto handle = shared::nextHandle();
    bitmaps()[handle] = std::move(pixels);
    return reinterpret_cast<HBITMAP>(handle);
}

// Only the table's reference goes: pixels that someone else still holds live on, and an unknown
// handle changes nothing.
void removeBitmap(HBITMAP bitmap) { bitmaps().erase(shared::key(bitmap)); }

std::shared_ptr<BitmapPixels> bitmap(HBITMAP bitmap)
{
    // Looked up with find, because operator[] would add an empty entry for an unknown handle.
    auto it = bitmaps().find(shared::key(bitmap));
    return it == bitmaps().end() ? nullptr : it->second;
}

std::string shared::lower(std::string s)
{
    // tolower is undefined for negative values, hence the step through unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int shared::standardIconSize(int index)
{
    auto* display = platform::machine().display;
    const int size = display ? display->metric(index) : 0;
    return size > 0 ? size : 32;
}

bool shared::drawSmall(const std::vector<std::string>& forms, int from, int to, int baseline,
                       const std::function<void(int x, int y)>& plot)
{
    for (const std::string& form : forms) {
        const int width = smallWidth(form);
        if (width < 0 || width > to - from)
            continue;
        // A width of 7 between columns 0 and 16 starts at 0 + 9 / 2 = 4. The rows plotted are
        // baseline - 5 to baseline - 1, so the baseline row itself stays empty.
        int x = from + (to - from - width) / 2;
        for (char c : form) {
            const SmallGlyph* glyph = smallGlyph(c);
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < glyph->width; ++col)
                    if (glyph->rows[row][col] == '#')
                        plot(x + col, baseline - 5 + row);
            x += glyph->width + 1;
        }
        return true;
    }
    return false;
}

// For example 4..5 at scale 0.25 gives floor 1 and round 1, an empty span, which is widened to
// 1..2. A step that was empty to begin with is not widened.
std::pair<int, int> shared::scaledEdges(int a, int b, double s)
{
    const int from = static_cast<int>(std::floor(a * s));
    const int to = static_cast<int>(std::lround(b * s));
    return {from, b > a ? std::max(to, from + 1) : to};
}

// The left edge rounds up and the right edge down, so the text stays inside its cell: x1 = 3,
// width 20 at scale 0.5 gives x = 2, right = 11, room 9. Room is at least 1 even when the cell
// shrinks to nothing.
shared::TextPlace shared::scaledText(int x1, int y1, int width, double sx, double sy, int size)
{
    TextPlace place;
    place.x = static_cast<int>(std::ceil(x1 * sx));
    place.y = static_cast<int>(std::lround(y1 * sy));
    place.right = std::min(size, static_cast<int>(std::floor((x1 + width) * sx)));
    place.room = std::max(1, place.right - place.x);
    return place;
}

void shared::traceCreateIconIndirect(PICONINFO piconinfo, HICON result)
{
    if (!platform::trace::enabled())
        return;
    using namespace platform::trace;
    const std::string args = piconinfo ? "{fIcon=" + dec(piconinfo->fIcon) + ", xHotspot=" + dec(piconinfo->xHotspot) +
                                             ", yHotspot=" + dec(piconinfo->yHotspot) +
                                             ", hbmMask=" + ptr(piconinfo->hbmMask) +
                                             ", hbmColor=" + ptr(piconinfo->hbmColor) + "}"
                                       : "NULL";
    line("CreateIconIndirect(" + args + ") = " + ptr(result));
}

// `named` tells whether lpIconName points at text; otherwise it is printed as a bare pointer value
// and never read through.
void shared::traceLoadIcon(HINSTANCE hInstance, LPCSTR lpIconName, bool named, HICON result)
{
    if (!platform::trace::enabled())
        return;
    using namespace platform::trace;
    line("LoadIconA(" + ptr(hInstance) + ", " + (named ? str(lpIconName) : ptr(lpIconName)) + ") = " + ptr(result));
}

void shared::traceDestroyIcon(HICON hIcon, BOOL result)
{
    if (platform::trace::enabled())
        platform::trace::line("DestroyIcon(" + platform::trace::ptr(hIcon) + ") = " + platform::trace::dec(result));
}

}  // namespace platform::gdi
