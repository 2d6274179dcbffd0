// Writes the programs' own icons as PNG files for the desktop's icon theme, at build time, from the
// pictures the programs show themselves: the tray monitor's MAINICON at 16, 32 and 48 pixels, and at 64
// and 128 drawn for the theme (theme/MAINICON-64.xpm, ...), one XPM each; the Manager's 32-pixel
// window icon scaled to each size.
//
//   make-icons TRAY_ICON_DIR OUT_DIR
//       → OUT_DIR/{16x16,32x32,48x48,64x64,128x128}/apps/{pelmora,pelmora-manager}.png
#include "manager/Resources.h"

#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-icons TRAY_ICON_DIR OUT_DIR\n");
        return 2;
    }
    const QString trayIcons = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QImage manager = QImage(resources::ManagerIcon).convertToFormat(QImage::Format_ARGB32);
    for (int size : {16, 32, 48, 64, 128}) {
        const QString dir = out + QStringLiteral("/%1x%1/apps").arg(size);
        QDir().mkpath(dir);
        const QString folder = size > 48 ? QStringLiteral("/theme") : QString();
        const QImage tray(trayIcons + folder + QStringLiteral("/MAINICON-%1.xpm").arg(size));
        const QImage scaled = size == manager.width()
                                  ? manager
                                  : manager.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (tray.isNull() || scaled.isNull() || !tray.save(dir + QStringLiteral("/pelmora.png")) ||
            !scaled.save(dir + QStringLiteral("/pelmora-manager.png"))) {
            std::fprintf(stderr, "make-icons: cannot write the %d-pixel icons into %s\n", size, argv[2]);
            return 1;
        }
    }
    return 0;
}
