// The floor for the tray monitor's idle cost: a bare Qt Widgets program on the same platform whose
// only work is a one-second timer of the same kind, with nothing done on each tick. Whatever Pelmora
// costs above this is its own.
#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTimer timer;
    timer.setTimerType(Qt::CoarseTimer);
    timer.setInterval(1000);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    return app.exec();
}
