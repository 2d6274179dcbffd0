// The start-up steps that touch Qt before the framework's application exists: the program's name and
// the box that says why it could not start.
#include "host/HostMachine.h"
#include "host/Dialogs.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>

namespace platform::host {

void enterProgram(const char* name)
{
    enterProgramFolder();
    chooseQtPlatform();
    QCoreApplication::setApplicationName(QString::fromUtf8(name));
}

// The machine could not start, so there is no dialog service: the box is made here.
void reportStartFailure(int& argc, char** argv, const std::string& title, const std::string& error)
{
    std::fprintf(stderr, "%s: %s\n", title.c_str(), error.c_str());
    std::fflush(stderr);
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    makeErrorBox(nullptr, title, error)->exec();
}

}  // namespace platform::host
