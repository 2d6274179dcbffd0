// What the two forms of Gdi.cpp (Qt on Linux, the system's GDI on Windows) have in common: the handle
// sequence and the bitmap handles, the pixel font for small figures, where a drawing's steps land when
// drawn again at another size, and the trace lines of the icon calls.
#pragma once

#include "win32/Gdi.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform::gdi::shared {

// The next bitmap or icon handle: the two kinds share one sequence, so no handle names both.
std::uintptr_t nextHandle();

template <class H>
std::uintptr_t key(H handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

std::string lower(std::string s);

// The display's size for a standard icon (SM_CXICON, SM_CYICON); 32 without a display.
int standardIconSize(int index);

// A mask pixel is set (the icon transparent there) where the mask is white, as when a colour bitmap is
// turned into a monochrome one against a white background.
inline bool maskSet(std::uint32_t pixel) { return (pixel & 0xFFFFFFu) == 0xFFFFFFu; }

// Below seven pixels a font's capitals fall apart without smoothing ("2" reads as "3" at 16 pixels), so
// figures that small are drawn in a pixel font of our own: digits three pixels wide and five high, "G"
// four wide, "." one, a blank column between letters.
constexpr int SmallFontHeight = 7;
// Squares this small show every text in the pixel font: a font of a few pixels more still blurs.
constexpr int SmallSquare = 16;

// Plots the first of the text's forms (longest first) that the pixel font has every letter of and that
// keeps within the columns from `from` to `to` (exclusive), in the middle of them, with its baseline at
// `baseline`; false (nothing plotted) when no form does.
bool drawSmall(const std::vector<std::string>& forms, int from, int to, int baseline,
               const std::function<void(int x, int y)>& plot);

// A filled step's edges a..b at scale s: floor(a s) .. round(b s), at least one pixel where the step
// had one, so thin edges stay.
std::pair<int, int> scaledEdges(int a, int b, double s);

// Where a text step at (x1, y1) of width `width` lands on a size x size square at scales sx, sy: its
// cell's corner, the column it keeps before (never past the square's edge: what ran past the edge at
// the drawing's own size would lose its last letter's half here) and the room between.
struct TextPlace {
    int x = 0, y = 0, right = 0, room = 0;
};
TextPlace scaledText(int x1, int y1, int width, double sx, double sy, int size);

void traceCreateIconIndirect(PICONINFO piconinfo, HICON result);
void traceLoadIcon(HINSTANCE hInstance, LPCSTR lpIconName, bool named, HICON result);
void traceDestroyIcon(HICON hIcon, BOOL result);

}  // namespace platform::gdi::shared
