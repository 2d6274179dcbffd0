// Writes the programs' own icons as PNG files for the desktop's icon theme, at build time, each drawn
// for its size rather than scaled (scaling pixel art blurs it into many colours): the tray monitor's
// chip from its XPM pictures (MAINICON-16.xpm ... beside the program's icons, panel/MAINICON-22.xpm
// ..., theme/MAINICON-64.xpm ...), the Manager's memory module drawn here at each size, its window
// icon itself at 32 pixels.
//
//   make-icons TRAY_ICON_DIR OUT_DIR
//       → OUT_DIR/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/{pelmora,pelmora-manager}.png
#include "manager/Resources.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The tray monitor's chip drawn for `size`: the picture of that size wherever the icons keep one.
QImage trayIcon(const QString& trayIcons, int size)
{
    for (const char* folder : {"/theme", "/panel", ""}) {
        const QString file = trayIcons + QString::fromLatin1(folder) + QStringLiteral("/MAINICON-%1.xpm").arg(size);
        if (QFile::exists(file))
            return QImage(file).convertToFormat(QImage::Format_ARGB32);
    }
    return QImage();
}

// The Manager's memory module at `size`, in the window icon's colours: a green board with a black
// outline and a light top edge, four chips (a grey top row over a dark body), gold contacts along the
// bottom with the key notch in the middle. Lines are `line` pixels thick (one up to 48 pixels, then in
// proportion), every edge on a whole pixel.
QImage managerIcon(int size)
{
    if (size == 32)
        return QImage(resources::ManagerIcon).convertToFormat(QImage::Format_ARGB32);
    const QColor black(0x00, 0x00, 0x00), board(0x00, 0x80, 0x40), edge(0x40, 0xB0, 0x70), chip(0x20, 0x20, 0x20),
        chipTop(0x60, 0x60, 0x60), gold(0xE0, 0xB0, 0x00);
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const auto at = [size](int v32) { return (v32 * size + 16) / 32; };  // a place on the 32-pixel grid
    const int line = std::max(1, size / 32);
    const int left = size >= 24 ? at(1) : 0, right = size - left;
    const int top = at(7), bottom = at(25);
    p.fillRect(left, top, right - left, bottom - top, black);
    p.fillRect(left + line, top + line, right - left - 2 * line, bottom - top - 2 * line, board);
    p.fillRect(left + line, top + line, right - left - 2 * line, line, edge);
    // The contacts: gold stripes one line wide, a line of board between, up to the bottom outline.
    const int contacts = std::max(2 * line, at(4));
    const int contactsTop = bottom - line - contacts;
    for (int x = left + 2 * line; x + line <= right - 2 * line; x += 2 * line)
        p.fillRect(x, contactsTop, line, contacts, gold);
    // The notch: a gap through the contacts and the outline below them, in the middle.
    const int notch = std::max(2, 2 * line);
    const int notchLeft = (size - notch) / 2;
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(notchLeft, contactsTop + contacts / 2, notch, bottom - contactsTop - contacts / 2, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Four chips between the top edge and the contacts, a line of board around each.
    const int chipsTop = top + 3 * line, chipsBottom = contactsTop - 2 * line;
    const int inner = right - left - 4 * line;
    const int gap = line;
    const int width = (inner - 3 * gap) / 4;
    int x = left + 2 * line + (inner - 4 * width - 3 * gap) / 2;
    for (int i = 0; i < 4; ++i, x += width + gap) {
        p.fillRect(x, chipsTop, width, chipsBottom - chipsTop, chip);
        p.fillRect(x, chipsTop, width, line, chipTop);
    }
    p.end();
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-icons TRAY_ICON_DIR OUT_DIR\n");
        return 2;
    }
    const QString trayIcons = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    for (int size : Sizes) {
        const QString dir = out + QStringLiteral("/%1x%1/apps").arg(size);
        QDir().mkpath(dir);
        const QImage tray = trayIcon(trayIcons, size);
        const QImage manager = managerIcon(size);
        if (tray.size() != QSize(size, size) || manager.size() != QSize(size, size) ||
            !tray.save(dir + QStringLiteral("/pelmora.png")) ||
            !manager.save(dir + QStringLiteral("/pelmora-manager.png"))) {
            std::fprintf(stderr, "make-icons: cannot write the %d-pixel icons into %s\n", size, argv[2]);
            return 1;
        }
    }
    return 0;
}
