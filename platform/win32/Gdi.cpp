#include "win32/Gdi.h"

#include "Machine.h"
#include "services/Display.h"
#include "win32/GdiObjects.h"
#include "win32/Trace.h"
#include "win32/Window.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <map>

const HINSTANCE HInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));

namespace {

struct IconEntry {
    QImage image;
    bool shared = false;
};

struct GdiTable {
    std::uintptr_t lastHandle = 0;
    std::map<std::uintptr_t, std::shared_ptr<platform::gdi::BitmapPixels>> bitmaps;
    std::map<std::uintptr_t, IconEntry> icons;
    std::map<std::string, HICON> loadedResources;  // by lower-case name
};

GdiTable& table()
{
    // Never freed: objects that die at exit (the application's icon) may still hand handles back.
    static auto* t = new GdiTable;
    return *t;
}

template <class H>
std::uintptr_t key(H handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A mask pixel is set (the icon transparent there) where the mask is white, as when a colour bitmap is
// turned into a monochrome one against a white background.
bool maskSet(QRgb pixel) { return (pixel & 0xFFFFFFu) == 0xFFFFFFu; }

int standardIconSize(int index)
{
    auto* display = platform::machine().display;
    const int size = display ? display->metric(index) : 0;
    return size > 0 ? size : 32;
}

}  // namespace

namespace platform::gdi {

HBITMAP addBitmap(std::shared_ptr<BitmapPixels> pixels)
{
    auto& t = table();
    const auto handle = ++t.lastHandle;
    t.bitmaps[handle] = std::move(pixels);
    return reinterpret_cast<HBITMAP>(handle);
}

void removeBitmap(HBITMAP bitmap) { table().bitmaps.erase(key(bitmap)); }

std::shared_ptr<BitmapPixels> bitmap(HBITMAP bitmap)
{
    auto& bitmaps = table().bitmaps;
    auto it = bitmaps.find(key(bitmap));
    return it == bitmaps.end() ? nullptr : it->second;
}

HICON addIcon(QImage image, bool shared)
{
    auto& t = table();
    const auto handle = ++t.lastHandle;
    t.icons[handle] = IconEntry{image.convertToFormat(QImage::Format_ARGB32), shared};
    return reinterpret_cast<HICON>(handle);
}

QImage iconImage(HICON icon)
{
    auto& icons = table().icons;
    auto it = icons.find(key(icon));
    return it == icons.end() ? QImage() : it->second.image;
}

std::vector<QImage> iconResource(const std::string& name)
{
    static const QRegularExpression sized(QStringLiteral("^(.*)-(\\d+)$"));
    const QString wanted = QString::fromStdString(name);
    std::vector<QImage> images;
    const QDir dir(QStringLiteral(":/icons"));
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
        QString base = file.completeBaseName();
        if (auto m = sized.match(base); m.hasMatch())
            base = m.captured(1);
        if (base.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        QImage image(file.absoluteFilePath());
        if (!image.isNull())
            images.push_back(image.convertToFormat(QImage::Format_ARGB32));
    }
    std::sort(images.begin(), images.end(), [](const QImage& a, const QImage& b) { return a.width() > b.width(); });
    return images;
}

}  // namespace platform::gdi

HICON CreateIconIndirect(PICONINFO piconinfo)
{
    HICON result = nullptr;
    if (piconinfo) {
        auto mask = platform::gdi::bitmap(piconinfo->hbmMask);
        auto colour = platform::gdi::bitmap(piconinfo->hbmColor);
        if (mask && colour && mask->image.size() == colour->image.size()) {
            QImage image(colour->image.size(), QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                const auto* m = reinterpret_cast<const QRgb*>(mask->image.constScanLine(y));
                const auto* c = reinterpret_cast<const QRgb*>(colour->image.constScanLine(y));
                auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    out[x] = maskSet(m[x]) ? 0u : (c[x] | 0xFF000000u);
            }
            result = platform::gdi::addIcon(image);
        }
    }
    if (platform::trace::enabled()) {
        using namespace platform::trace;
        const std::string args = piconinfo ? "{fIcon=" + dec(piconinfo->fIcon) + ", xHotspot=" +
                                                 dec(piconinfo->xHotspot) + ", yHotspot=" + dec(piconinfo->yHotspot) +
                                                 ", hbmMask=" + ptr(piconinfo->hbmMask) +
                                                 ", hbmColor=" + ptr(piconinfo->hbmColor) + "}"
                                           : "NULL";
        line("CreateIconIndirect(" + args + ") = " + ptr(result));
    }
    return result;
}

HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    HICON result = nullptr;
    // Resource numbers (values below 0x10000 in place of a name) are not used by the programs.
    const bool named = lpIconName && reinterpret_cast<std::uintptr_t>(lpIconName) >= 0x10000;
    // The program is this process's only module: its instance and NULL both name it.
    if ((hInstance == HInstance || !hInstance) && named) {
        auto& loaded = table().loadedResources;
        const std::string name = lower(lpIconName);
        if (auto it = loaded.find(name); it != loaded.end()) {
            result = it->second;
        } else {
            const int width = standardIconSize(SM_CXICON);
            const int height = standardIconSize(SM_CYICON);
            const auto images = platform::gdi::iconResource(lpIconName);
            if (!images.empty()) {
                auto exact = std::find_if(images.begin(), images.end(), [&](const QImage& i) {
                    return i.width() == width && i.height() == height;
                });
                // Scaled without smoothing, so the pixel art stays crisp.
                const QImage image = exact != images.end()
                                         ? *exact
                                         : images.front().scaled(width, height, Qt::IgnoreAspectRatio,
                                                                 Qt::FastTransformation);
                result = platform::gdi::addIcon(image, true);
                loaded[name] = result;
            }
        }
    }
    if (platform::trace::enabled())
        platform::trace::line("LoadIconA(" + platform::trace::ptr(hInstance) + ", " +
                              (named ? platform::trace::str(lpIconName) : platform::trace::ptr(lpIconName)) +
                              ") = " + platform::trace::ptr(result));
    return result;
}

BOOL DestroyIcon(HICON hIcon)
{
    BOOL result = FALSE;
    auto& icons = table().icons;
    if (auto it = icons.find(key(hIcon)); it != icons.end()) {
        if (!it->second.shared)
            icons.erase(it);
        result = TRUE;
    }
    if (platform::trace::enabled())
        platform::trace::line("DestroyIcon(" + platform::trace::ptr(hIcon) + ") = " + platform::trace::dec(result));
    return result;
}

DWORD GetSysColor(int nIndex)
{
    // The desktop's palette where there is one; the classic Windows scheme otherwise.
    struct Entry {
        int index;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        DWORD classic;
    };
    static const Entry entries[] = {
        {COLOR_WINDOW, QPalette::Active, QPalette::Base, 0xFFFFFF},
        {COLOR_WINDOWTEXT, QPalette::Active, QPalette::WindowText, 0x000000},
        {COLOR_HIGHLIGHT, QPalette::Active, QPalette::Highlight, 0x800000},
        {COLOR_HIGHLIGHTTEXT, QPalette::Active, QPalette::HighlightedText, 0xFFFFFF},
        {COLOR_BTNFACE, QPalette::Active, QPalette::Button, 0xC0C0C0},
        {COLOR_BTNSHADOW, QPalette::Active, QPalette::Mid, 0x808080},
        {COLOR_GRAYTEXT, QPalette::Disabled, QPalette::Text, 0x808080},
        {COLOR_BTNTEXT, QPalette::Active, QPalette::ButtonText, 0x000000},
        {COLOR_BTNHIGHLIGHT, QPalette::Active, QPalette::Light, 0xFFFFFF},
        {COLOR_3DDKSHADOW, QPalette::Active, QPalette::Shadow, 0x000000},
        {COLOR_3DLIGHT, QPalette::Active, QPalette::Midlight, 0xC0C0C0},
        {COLOR_INFOTEXT, QPalette::Active, QPalette::ToolTipText, 0x000000},
        {COLOR_INFOBK, QPalette::Active, QPalette::ToolTipBase, 0xE1FFFF},
    };
    for (const Entry& e : entries) {
        if (e.index != nIndex)
            continue;
        if (!qGuiApp)
            return e.classic;
        const QColor c = QGuiApplication::palette().color(e.group, e.role);
        return static_cast<DWORD>(c.red()) | static_cast<DWORD>(c.green()) << 8 | static_cast<DWORD>(c.blue()) << 16;
    }
    return 0;
}
