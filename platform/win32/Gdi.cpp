#include "win32/Gdi.h"

#include "win32/GdiObjects.h"
#include "win32/GdiShared.h"
#include "win32/Window.h"

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

const HINSTANCE HInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));

namespace {

namespace shared = platform::gdi::shared;
using shared::key;
using shared::lower;

// How an icon made from drawn bitmaps was drawn, to draw it again at another size.
struct IconDrawing {
    std::vector<platform::gdi::DrawStep> mask;
    std::vector<platform::gdi::DrawStep> colour;
    int width = 0;
    int height = 0;
};

struct IconEntry {
    QImage image;
    bool shared = false;
    std::string resource;                          // a loaded resource's name
    std::shared_ptr<const IconDrawing> drawing;  // an icon made from drawn bitmaps
};

struct GdiTable {
    std::map<std::uintptr_t, IconEntry> icons;
    std::map<std::string, HICON> loadedResources;  // by lower-case name
};

GdiTable& table()
{
    // Never freed: objects that die at exit (the application's icon) may still hand handles back.
    static auto* t = new GdiTable;
    return *t;
}

// An icon's image from its mask and colour pictures of one size.
QImage combine(const QImage& mask, const QImage& colour)
{
    QImage image(colour.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        const auto* c = reinterpret_cast<const QRgb*>(colour.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out[x] = shared::maskSet(m[x]) ? 0u : (c[x] | 0xFF000000u);
    }
    return image;
}

// The images of a resource drawn for panels of each size (":/icons/panel/Name-16.xpm", ...), decoded
// on the first request for the resource and kept: the resources never change, and a panel asks for
// sizes again and again.
const std::vector<QImage>& panelArt(const std::string& name)
{
    static std::map<std::string, std::vector<QImage>> decoded;
    const std::string key = lower(name);
    if (auto it = decoded.find(key); it != decoded.end())
        return it->second;
    static const QRegularExpression sized(QStringLiteral("^(.*)-(\\d+)$"));
    std::vector<QImage> images;
    const QDir dir(QStringLiteral(":/icons/panel"));
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
        const auto m = sized.match(file.completeBaseName());
        if (m.hasMatch() && m.captured(1).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
            images.push_back(QImage(file.absoluteFilePath()).convertToFormat(QImage::Format_ARGB32));
    }
    return decoded.emplace(key, std::move(images)).first->second;
}

}  // namespace

namespace platform::gdi {

HICON addIcon(QImage image, bool shared)
{
    auto& t = table();
    const auto handle = shared::nextHandle();
    IconEntry entry;
    entry.image = image.convertToFormat(QImage::Format_ARGB32);
    entry.shared = shared;
    t.icons[handle] = std::move(entry);
    return reinterpret_cast<HICON>(handle);
}

QImage iconImage(HICON icon)
{
    auto& icons = table().icons;
    auto it = icons.find(key(icon));
    return it == icons.end() ? QImage() : it->second.image;
}

namespace {

// The forms of a text the pixel font tries, longest first: the text, and for a number with decimals
// and a unit ("9.9G"), the number alone. A number with decimals reads the same without its unit where
// the unit cannot fit; a whole number keeps it (without, "21G" would read as 21 of another unit).
std::vector<QString> smallForms(const QString& text)
{
    std::vector<QString> forms{text};
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isLetter())
        --end;
    if (end < text.size() && end > 0 && text[end - 1].isDigit() && text.left(end).contains(QLatin1Char('.')))
        forms.push_back(text.left(end));
    return forms;
}

// The text in the pixel font, in the longest of its forms that keeps within the columns from `from` to
// `to`; false (nothing drawn) where none does.
bool drawSmall(QImage& image, int from, int to, int baseline, const DrawStep& step)
{
    std::vector<std::string> forms;
    for (const QString& form : smallForms(step.text))
        forms.push_back(form.toStdString());
    return shared::drawSmall(forms, from, to, baseline, [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
            image.setPixel(x, y, step.pixel);
    });
}

}  // namespace

// | a step at scale s        | drawn on                                                            |
// | fill x1..x2              | floor(x1 s) .. round(x2 s), at least one pixel: thin edges stay      |
// | text at x1, width w      | from ceil(x1 s) to floor((x1 + w) s), never past the square's edge   |
// | text font of p pixels    | round(p s) pixels, made smaller until the width above is kept        |
// | capitals under 7 px high,| the pixel font above, in the middle of those columns, where it has   |
// | or a square of 16 or less| every letter and a form of the text keeps within them                |
QImage redraw(const std::vector<DrawStep>& steps, int width, int height, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    if (width <= 0 || height <= 0 || size <= 0)
        return image;
    const double sx = double(size) / width, sy = double(size) / height;
    auto fill = [&](int x1, int y1, int x2, int y2, QRgb pixel) {
        x1 = std::max(x1, 0);
        y1 = std::max(y1, 0);
        x2 = std::min(x2, size);
        y2 = std::min(y2, size);
        for (int y = y1; y < y2; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::fill(line + x1, line + std::max(x1, x2), pixel);
        }
    };
    for (const DrawStep& step : steps) {
        if (step.kind == DrawStep::Fill) {
            const auto [x1, x2] = shared::scaledEdges(step.x1, step.x2, sx);
            const auto [y1, y2] = shared::scaledEdges(step.y1, step.y2, sy);
            fill(x1, y1, x2, y2, step.pixel);
            continue;
        }
        const auto [x, y, right, room] = shared::scaledText(step.x1, step.y1, step.x2, sx, sy, size);
        QFont font = step.font;
        int pixels = std::max(1, static_cast<int>(std::lround(std::max(1, font.pixelSize()) * sy)));
        font.setPixelSize(pixels);
        while (pixels > 1 && QFontMetrics(font).horizontalAdvance(step.text) > room)
            font.setPixelSize(--pixels);
        const QFontMetrics metrics(font);
        if (step.paperSolid)
            fill(x, y, x + metrics.horizontalAdvance(step.text), y + metrics.height(), step.paper);
        const bool small = metrics.capHeight() < shared::SmallFontHeight || size <= shared::SmallSquare;
        if (small && drawSmall(image, std::max(x, 0), right, y + metrics.ascent(), step))
            continue;
        if (!step.text.isEmpty()) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            painter.setFont(font);
            painter.setPen(QColor::fromRgb(step.pixel));
            painter.drawText(QPoint(x, y + metrics.ascent()), step.text);
        }
    }
    return image;
}

QImage iconImageAt(HICON icon, int size) { return iconArt(icon)(size); }

std::function<QImage(int size)> iconArt(HICON icon)
{
    auto& icons = table().icons;
    auto it = icons.find(key(icon));
    if (it == icons.end())
        return [](int) { return QImage(); };
    const IconEntry entry = it->second;
    return [entry](int size) {
        if (size <= 0)
            return QImage();
        if (entry.image.width() == size && entry.image.height() == size)
            return entry.image;
        if (entry.drawing) {
            const IconDrawing& d = *entry.drawing;
            return combine(redraw(d.mask, d.width, d.height, size), redraw(d.colour, d.width, d.height, size));
        }
        if (entry.resource.empty())
            return QImage();
        // Pixel art is not scaled where it can be helped: the picture drawn for that size, else the
        // largest one drawn for a smaller size in the middle of the square, else the smallest one with
        // pixels left out (never blended).
        const QImage* best = nullptr;
        const QImage* smallest = nullptr;
        const auto arts = {panelArt(entry.resource), iconResource(entry.resource)};
        for (const auto& images : arts)
            for (const QImage& image : images) {
                if (image.width() == size && image.height() == size)
                    return image;
                if (image.width() < size && (!best || image.width() > best->width()))
                    best = &image;
                if (!smallest || image.width() < smallest->width())
                    smallest = &image;
            }
        if (best) {
            QImage square(size, size, QImage::Format_ARGB32);
            square.fill(Qt::transparent);
            QPainter painter(&square);
            painter.drawImage((size - best->width()) / 2, (size - best->height()) / 2, *best);
            painter.end();
            return square;
        }
        return smallest ? smallest->scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation) : QImage();
    };
}

std::vector<QImage> iconResource(const std::string& name)
{
    // Decoded once per resource, as the panel art above.
    static std::map<std::string, std::vector<QImage>> decoded;
    const std::string key = lower(name);
    if (auto it = decoded.find(key); it != decoded.end())
        return it->second;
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
    return decoded.emplace(key, std::move(images)).first->second;
}

}  // namespace platform::gdi

HICON CreateIconIndirect(PICONINFO piconinfo)
{
    HICON result = nullptr;
    if (piconinfo) {
        auto mask = platform::gdi::bitmap(piconinfo->hbmMask);
        auto colour = platform::gdi::bitmap(piconinfo->hbmColor);
        if (mask && colour && mask->image.size() == colour->image.size()) {
            result = platform::gdi::addIcon(combine(mask->image, colour->image));
            // The icon keeps how it was drawn, so that a panel of another size gets it drawn for that size.
            if (mask->stepsComplete && colour->stepsComplete)
                table().icons[key(result)].drawing = std::make_shared<const IconDrawing>(
                    IconDrawing{mask->steps, colour->steps, colour->image.width(), colour->image.height()});
        }
    }
    shared::traceCreateIconIndirect(piconinfo, result);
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
            const int width = shared::standardIconSize(SM_CXICON);
            const int height = shared::standardIconSize(SM_CYICON);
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
        if (!it->second.shared)
            icons.erase(it);
        result = TRUE;
    }
    shared::traceDestroyIcon(hIcon, result);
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
