// TTimer on QTimer, TImage on QLabel.
#include "vcl/ExtCtrls.h"

#include "vcl/Forms.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

namespace vcl {

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), m_timer(std::make_unique<QTimer>())
{
    // A coarse timer may fire a few percent early or late, which lets Qt group wake-ups.
    m_timer->setTimerType(Qt::CoarseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(),
                     [this] { Application->Guard([this] { Tick(); }); });
    update();
}

TTimer::~TTimer() = default;

void TTimer::update()
{
    // Stopping first covers each case that must stay silent: disabled, or an interval of 0, which
    // QTimer would fire on every pass of the loop. Otherwise the new interval counts from now.
    m_timer->stop();
    if (m_enabled && m_interval > 0)
        m_timer->start(static_cast<int>(m_interval));
}

// ---------------------------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner, new QLabel)
{
    label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// The cast holds because the constructor hands the base class a QLabel.
QLabel* TImage::label() const
{
    return static_cast<QLabel*>(Widget());
}

void TImage::SetPictureXpm(const char* const* xpm)
{
    if (Widget())
        label()->setPixmap(QPixmap(xpm));
}

void TImage::SetCenter(bool center)
{
    if (Widget())
        label()->setAlignment(center ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop));
}

bool TImage::WidgetEvent(QObject* watched, QEvent* event)
{
    // A click counts on release, and only inside the label, so dragging off it before letting go
    // cancels. The event goes on to the base class either way.
    if (event->type() == QEvent::MouseButtonRelease && OnClick && Enabled()) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && Widget()->rect().contains(me->position().toPoint()))
            Application->Guard([&] { OnClick(this); });
    }
    return TGraphicControl::WidgetEvent(watched, event);
}

} // namespace vcl
