// Mouse activity on a notification-area icon, turned into the mouse messages a Windows shell sends
// for it. Two sources feed it: on XEmbed trays the icon is a window of ours, and its own mouse events
// (press, release, double-click, move, for each button) arrive through an application-wide event
// filter; StatusNotifierItem hosts report only activations, which become whole clicks.
#pragma once

#include "win32/WinTypes.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QWidget;

namespace platform::host {

enum class TrayButton { Left, Right, Middle };
enum class TrayMouseKind { Press, Release, DoubleClick, Move };

// Windows' double-click rule, applied to presses: a press of the same button as the last press, within
// the double-click interval of it and near it, is a double-click (WM_xBUTTONDBLCLK in place of
// WM_xBUTTONDOWN), and the press after a double-click starts afresh. So a double click gives down, up,
// double-click, up, whatever the toolkit reported. The toolkit's own double-click event is taken as a
// press, unless it repeats the press just seen (same button, same time), as Qt 6 sends both.
class TrayMouseTranslator {
public:
    TrayMouseTranslator(int doubleClickMs, int doubleClickDistance);

    // The messages for one event, in order (none for a button the shell does not report).
    std::vector<UINT> translate(TrayMouseKind kind, TrayButton button, std::uint64_t timeMs, int x, int y);

    // A StatusNotifierItem activation, as a whole click of `button` at `timeMs`: down and up, or
    // double-click and up when it follows the last one closely enough.
    std::vector<UINT> activate(TrayButton button, std::uint64_t timeMs, int x, int y);

private:
    struct Press {
        TrayButton button;
        std::uint64_t time;
        int x, y;
        bool doubleClick;
    };
    UINT press(TrayButton button, std::uint64_t timeMs, int x, int y);

    int m_interval;
    int m_distance;
    bool m_havePress = false;
    Press m_last{};
    bool m_lastWasPress = false;  // the last event seen was a press (to drop Qt's repeat of it)
};

// The Windows mouse messages for presses, releases and double-clicks of each button.
UINT downMessage(TrayButton button);
UINT upMessage(TrayButton button);
UINT doubleClickMessage(TrayButton button);

// An application-wide event filter that watches the tray icons' own windows (XEmbed) and hands each
// mouse event on them, translated, to the icon's sink. Events are passed on unchanged.
class TrayMouseFilter : public QObject {
public:
    using Sink = std::function<void(UINT mouseMessage)>;

    TrayMouseFilter();
    ~TrayMouseFilter() override;

    // Starts watching `window`; the translator uses the desktop's double-click interval and distance.
    void watch(QWidget* window, Sink sink);
    void unwatch(QWidget* window);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watched {
        QPointer<QWidget> window;
        Sink sink;
        TrayMouseTranslator translator;
    };
    std::map<QObject*, Watched> m_watched;
};

}  // namespace platform::host
