/*
 * Turns Qt mouse events and whole-click activations into Windows mouse messages. The filter sits
 * on the application object, picks out events whose receiver is a watched widget and runs them
 * through that widget's own translator, then hands the resulting messages to its sink. Both ways
 * into a translator go through press(), which alone decides between a button-down and a
 * double-click by comparing with the press before. Each watched window therefore has its own click
 * history, and a press on one icon can't pair with a press on another.
 */
#include "host/TrayMouse.h"

#include "win32/Window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

#include <cstdlib>

namespace platform::host {

UINT downMessage(TrayButton button)
{
    switch (button) {
    case TrayButton::Left: return WM_LBUTTONDOWN;
    case TrayButton::Right: return WM_RBUTTONDOWN;
    case TrayButton::Middle: return WM_MBUTTONDOWN;
    }
    return WM_NULL;
}

UINT upMessage(TrayButton button)
{
    switch (button) {
    case TrayButton::Left: return WM_LBUTTONUP;
    case TrayButton::Right: return WM_RBUTTONUP;
    case TrayButton::Middle: return WM_MBUTTONUP;
    }
    return WM_NULL;
}

UINT doubleClickMessage(TrayButton button)
{
    switch (button) {
    case TrayButton::Left: return WM_LBUTTONDBLCLK;
    case TrayButton::Right: return WM_RBUTTONDBLCLK;
    case TrayButton::Middle: return WM_MBUTTONDBLCLK;
    }
    return WM_NULL;
}

// --- TrayMouseTranslator -------------------------------------------------------------------------

TrayMouseTranslator::TrayMouseTranslator(int doubleClickMs, int doubleClickDistance)
    : m_interval(doubleClickMs), m_distance(doubleClickDistance)
{
}

UINT TrayMouseTranslator::press(TrayButton button, std::uint64_t timeMs, int x, int y)
{
    // With an interval of 400, presses at 1000 and 1300 in one spot give down, then double-click;
    // a third at 1500 is a plain down again, because the last press was itself a double-click.
    // Distance is checked per axis. The time order is tested first because the subtraction is
    // unsigned.
    const bool doubleClick = m_havePress && !m_last.doubleClick && m_last.button == button &&
                             timeMs >= m_last.time && timeMs - m_last.time <= static_cast<std::uint64_t>(m_interval) &&
                             std::abs(x - m_last.x) <= m_distance && std::abs(y - m_last.y) <= m_distance;
    m_last = Press{button, timeMs, x, y, doubleClick};
    m_havePress = true;
    return doubleClick ? doubleClickMessage(button) : downMessage(button);
}

std::vector<UINT> TrayMouseTranslator::translate(TrayMouseKind kind, TrayButton button, std::uint64_t timeMs, int x,
                                                 int y)
{
    switch (kind) {
    case TrayMouseKind::Move:
        // Only the repeat check is reset; m_last stays, so small movements between two presses
        // don't spoil a double-click.
        m_lastWasPress = false;
        return {WM_MOUSEMOVE};
    case TrayMouseKind::DoubleClick:
        // Qt 6 reports the second press of a double click twice: as a press, then as a double-click.
        if (m_lastWasPress && m_last.button == button && m_last.time == timeMs) {
            // Cleared so that one press swallows at most one repeat.
            m_lastWasPress = false;
            return {};
        }
        // A double-click event without its press is judged by press() like any other and may come
        // out as a plain down.
        [[fallthrough]];
    case TrayMouseKind::Press: {
        const UINT message = press(button, timeMs, x, y);
        m_lastWasPress = true;
        return {message};
    }
    case TrayMouseKind::Release:
        m_lastWasPress = false;
        return {upMessage(button)};
    }
    return {};
}

std::vector<UINT> TrayMouseTranslator::activate(TrayButton button, std::uint64_t timeMs, int x, int y)
{
    const UINT first = press(button, timeMs, x, y);
    // No Qt press event stands behind this click, so a later double-click event must not be
    // dropped as its repeat.
    m_lastWasPress = false;
    return {first, upMessage(button)};
}

// --- TrayMouseFilter -----------------------------------------------------------------------------

TrayMouseFilter::TrayMouseFilter()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TrayMouseFilter::~TrayMouseFilter()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void TrayMouseFilter::watch(QWidget* window, Sink sink)
{
    if (!window)
        return;
    // These values stand when there is no GUI application to ask for the desktop's settings.
    int interval = 400, distance = 5;
    if (qGuiApp) {
        interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    }
    // emplace would keep an existing entry, so it is removed first; watching again takes the new
    // sink and forgets earlier presses.
    m_watched.erase(window);
    m_watched.emplace(window, Watched{window, std::move(sink), TrayMouseTranslator(interval, distance)});
    // Drops the entry with its window, so that a later object at the same address isn't taken for
    // it.
    connect(window, &QObject::destroyed, this, [this, window] { m_watched.erase(window); });
}

void TrayMouseFilter::unwatch(QWidget* window)
{
    if (m_watched.erase(window) && window)
        disconnect(window, &QObject::destroyed, this, nullptr);
}

bool TrayMouseFilter::eventFilter(QObject* watched, QEvent* event)
{
    TrayMouseKind kind;
    switch (event->type()) {
    case QEvent::MouseButtonPress: kind = TrayMouseKind::Press; break;
    case QEvent::MouseButtonRelease: kind = TrayMouseKind::Release; break;
    case QEvent::MouseButtonDblClick: kind = TrayMouseKind::DoubleClick; break;
    case QEvent::MouseMove: kind = TrayMouseKind::Move; break;
    default: return false;
    }
    // Only the icon's widget itself: the events also pass its Qt window on their way to it.
    auto it = m_watched.find(watched);
    if (it == m_watched.end() || !it->second.window)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    TrayButton button = TrayButton::Left;
    // A move names no button and would end in the default branch; the translator ignores `button`
    // for moves.
    if (kind != TrayMouseKind::Move) {
        switch (mouse->button()) {
        case Qt::LeftButton: button = TrayButton::Left; break;
        case Qt::RightButton: button = TrayButton::Right; break;
        case Qt::MiddleButton: button = TrayButton::Middle; break;
        default: return false;
        }
    }
    const QPoint at = mouse->globalPosition().toPoint();
    // Copied: the sink may post to a window whose owner unwatches this one.
    const Sink sink = it->second.sink;
    // The messages are all built before the first sink call, and `it` isn't used after that, so a
    // sink may remove the entry.
    for (UINT message : it->second.translator.translate(kind, button, mouse->timestamp(), at.x(), at.y()))
        sink(message);
    return false;
}

}  // namespace platform::host
