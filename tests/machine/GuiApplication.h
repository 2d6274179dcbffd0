// The Qt widget application that drawing and widget tests need: made once (on the offscreen platform
// unless the environment names another) and kept to the end of the test program.
#pragma once

#include <QApplication>

namespace testing_machine {

inline void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}  // namespace testing_machine
