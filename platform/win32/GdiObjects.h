// The images behind icon and bitmap handles, for the parts of the layer that draw or show them (the
// framework's bitmaps and icons, the notification area).
#pragma once

#include "win32/WinTypes.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace platform::gdi {

// A bitmap's pixels, shared between the bitmap object that draws into them and its handle. A
// monochrome bitmap holds only black and white pixels.
struct BitmapPixels {
    QImage image;  // Format_RGB32
    bool monochrome = false;
};

HBITMAP addBitmap(std::shared_ptr<BitmapPixels> pixels);
void removeBitmap(HBITMAP bitmap);
std::shared_ptr<BitmapPixels> bitmap(HBITMAP bitmap);

// An icon handle for an image with an alpha channel (Format_ARGB32). A shared icon is never freed.
HICON addIcon(QImage image, bool shared = false);
// The icon's image, or a null image for a handle that is not an icon.
QImage iconImage(HICON icon);

// The images of the program's icon resource `name` (case does not matter), the largest first; none
// when there is no such resource. Resources are the Qt resource files under ":/icons": "Name.xpm"
// holds a resource's one image, "Name-16.xpm", "Name-32.xpm", ... the sizes of a resource that has
// several.
std::vector<QImage> iconResource(const std::string& name);

}  // namespace platform::gdi
