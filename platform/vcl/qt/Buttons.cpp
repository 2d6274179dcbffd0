// TSpeedButton on a QToolButton that cannot take the focus.
#include "vcl/Buttons.h"

#include "vcl/Forms.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

namespace vcl {

namespace {

// The platform's disabled glyph: the picture reduced to black and white (dark pixels are the ones that
// stay), drawn once in the highlight colour one pixel down and right, then in the shadow colour on top.
QPixmap disabledGlyph(const QPixmap& glyph)
{
    const QImage src = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    auto dark = [&](int x, int y) {
        const QRgb p = src.pixel(x, y);
        return qAlpha(p) >= 128 && qGray(p) < 128;
    };
    const QRgb highlight = qRgb(255, 255, 255);
    const QRgb shadow = qRgb(128, 128, 128);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            if (dark(x, y) && x + 1 < src.width() && y + 1 < src.height())
                out.setPixel(x + 1, y + 1, highlight);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            if (dark(x, y))
                out.setPixel(x, y, shadow);
    return QPixmap::fromImage(out);
}

} // namespace

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner, new QToolButton)
{
    button()->setFocusPolicy(Qt::NoFocus);
    button()->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button()->setAutoRaise(false);
    button()->setIconSize(QSize(16, 16));
    QObject::connect(button(), &QToolButton::clicked, Context(),
                     [this] { Application->Guard([this] { Click(); }); });
}

QToolButton* TSpeedButton::button() const
{
    return static_cast<QToolButton*>(Widget());
}

void TSpeedButton::SetGlyphXpm(const char* const* xpm)
{
    if (!Widget())
        return;
    const QPixmap glyph(xpm);
    QIcon icon;
    icon.addPixmap(glyph, QIcon::Normal);
    icon.addPixmap(disabledGlyph(glyph), QIcon::Disabled);
    button()->setIcon(icon);
    button()->setIconSize(glyph.size());
}

void TSpeedButton::Click()
{
    if (OnClick)
        OnClick(this);
}

} // namespace vcl
