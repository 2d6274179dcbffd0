// The yardstick for the Manager's start-up: a bare Qt Widgets program that shows one window of the
// Manager's size in the middle of the screen and waits to be ended. Given an argument, the window shows
// it as one line of text (so the program also starts its fonts, as any window with words does).
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare Qt window");
    window.setFixedSize(404, 412);
    const QRect desk = app.primaryScreen()->geometry();
    window.move(desk.x() + (desk.width() - 404) / 2, desk.y() + (desk.height() - 412) / 2);
    if (argc > 1)
        (new QLabel(QString::fromLocal8Bit(argv[1]), &window))->move(16, 16);
    window.show();
    return app.exec();
}
