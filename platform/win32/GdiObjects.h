// The images behind icon and bitmap handles, for the parts of the layer that draw or show them (the
// framework's bitmaps and icons, the notification area).
#pragma once

#include "win32/WinTypes.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::gdi {

// One drawing on a bitmap as the framework's canvas made it, in the bitmap's pixels: a rectangle
// filled, or a text.
struct DrawStep {
    enum Kind { Fill, Text } kind = Fill;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a fill's rectangle (right and bottom excluded); a text's
                                         // place (x1, y1) and width (x2)
    QRgb pixel = 0;                      // the fill's colour, or the text's ink
    QRgb paper = 0;                      // the text's background, when paperSolid
    bool paperSolid = false;
    QString text;
    QFont font;
};

// A bitmap's pixels, shared between the bitmap object that draws into them and its handle. A
// monochrome bitmap holds only black and white pixels. The steps that made them, from white, are kept
// while every drawing is one the steps can say (fills and texts), so that the picture can be drawn
// again at another size.
struct BitmapPixels {
    QImage image;  // Format_RGB32
    bool monochrome = false;
    std::vector<DrawStep> steps;
    bool stepsComplete = true;
};

// The steps drawn again on a size x size square, in proportion: edges land on the nearest pixel, texts
// take the font's height in proportion, made smaller where needed to keep no more than their share of
// the width, without smoothing.
QImage redraw(const std::vector<DrawStep>& steps, int width, int height, int size);

HBITMAP addBitmap(std::shared_ptr<BitmapPixels> pixels);
void removeBitmap(HBITMAP bitmap);
std::shared_ptr<BitmapPixels> bitmap(HBITMAP bitmap);

// An icon handle for an image with an alpha channel (Format_ARGB32). A shared icon is never freed.
HICON addIcon(QImage image, bool shared = false);
// The icon's image, or a null image for a handle that is not an icon.
QImage iconImage(HICON icon);

// The icon's picture drawn for a size x size square, wherever that can be done better than scaling its
// image: an icon resource's own image of that size (or its picture drawn for a panel of that size), an
// icon made from drawn bitmaps drawn again at that size. A null image where there is neither.
QImage iconImageAt(HICON icon, int size);
// The same, for as long as the caller keeps it, whether or not the icon is freed meanwhile: the icon's
// picture at any size; null images for a handle that is not an icon.
std::function<QImage(int size)> iconArt(HICON icon);

// The images of the program's icon resource `name` (case does not matter), the largest first; none
// when there is no such resource. Resources are the Qt resource files under ":/icons": "Name.xpm"
// holds a resource's one image, "Name-16.xpm", "Name-32.xpm", ... the sizes of a resource that has
// several.
std::vector<QImage> iconResource(const std::string& name);

}  // namespace platform::gdi
