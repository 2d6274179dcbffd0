// The framework's graphics on Qt: text through Qt's fonts without smoothing, bitmaps resized in a
// QImage. The rest of the canvas is the same in every backend (vcl/Canvas.cpp).
#include "vcl/Graphics.h"

#include "vcl/Controls.h"
#include "vcl/qt/Surface.h"
#include "win32/GdiObjects.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace vcl {

namespace {

QFont qtFont(const TFont& font)
{
    QFont f(QString::fromStdString(qtFontFamily(font.Name)));
    f.setPixelSize(std::max(1, std::abs(font.Height())));
    f.setBold(font.Style.count(fsBold) > 0);
    f.setItalic(font.Style.count(fsItalic) > 0);
    f.setUnderline(font.Style.count(fsUnderline) > 0);
    f.setStrikeOut(font.Style.count(fsStrikeOut) > 0);
    // The platform draws text without smoothing: each pixel is the text's colour or the background.
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QImage blankImage(int width, int height)
{
    QImage image(std::max(0, width), std::max(0, height), QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    return image;
}

}  // namespace

void surface::describeText(platform::gdi::DrawStep& step, const std::string& text, const TFont& font)
{
    step.text = QString::fromStdString(text);
    step.font = qtFont(font);
}

int TCanvas::drawText(int X, int Y, const std::string& Text)
{
    const QString text = QString::fromStdString(Text);
    const QFont font = qtFont(m_font);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    if (m_brush.Style != bsClear)
        fill(X, Y, X + width, Y + metrics.height(), pixelFor(m_brush.Color), false);
    if (!text.isEmpty() && !m_target.image.isNull()) {
        QPainter painter(&m_target.image);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(pixelFor(m_font.Color)));
        painter.drawText(QPoint(X, Y + metrics.ascent()), text);
    }
    m_penPos = POINT{X + width, Y};
    return width;
}

int TCanvas::TextWidth(const std::string& Text) const
{
    return QFontMetrics(qtFont(m_font)).horizontalAdvance(QString::fromStdString(Text));
}

int TCanvas::TextHeight(const std::string&) const { return QFontMetrics(qtFont(m_font)).height(); }

void TBitmap::SetSize(int AWidth, int AHeight)
{
    if (AWidth == Width() && AHeight == Height())
        return;
    QImage image = blankImage(AWidth, AHeight);
    if (!m_pixels->image.isNull() && !image.isNull()) {
        QPainter painter(&image);
        painter.drawImage(0, 0, m_pixels->image);
        m_pixels->stepsComplete = false;  // what was drawn keeps its place, not its proportion
    }
    m_pixels->image = image;
    Changed();
}

}  // namespace vcl
