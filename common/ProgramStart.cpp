#include "common/ProgramStart.h"

#include "common/CpuLoadSampler.h"
#include "host/CommandLine.h"
#include "host/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win32/User.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>

namespace {

// The machine could not start, so there is no dialog service: the reason goes to standard error, and,
// for a user who started the program from the desktop and would otherwise see nothing happen, to an
// error box of its own whenever there is a screen to show it on.
void reportStartFailure(int& argc, char** argv, const std::string& title, const std::string& error)
{
    std::fprintf(stderr, "%s: %s\n", title.c_str(), error.c_str());
    std::fflush(stderr);
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    platform::host::makeErrorBox(nullptr, title, error)->exec();
}

}  // namespace

std::optional<int> StartProgram(platform::host::HostMachine& host, int& argc, char** argv, const char* title,
                                const char* caption, const char* summary)
{
    if (auto code = platform::host::takeNoArguments(argc, argv, title, summary))
        return code;
    platform::host::enterProgramFolder();
    platform::host::chooseQtPlatform();
    // Named as its file, not as the link it was started through: the window class ("Manager", not
    // "pelmora-manager") is then the one the menu entries' StartupWMClass names.
    QCoreApplication::setApplicationName(QString::fromUtf8(title));
    vcl::Application->Title = title;
    std::string error;
    if (!host.start(error)) {
        reportStartFailure(argc, argv, title, error);
        return 1;
    }
    // Another copy is left be, silently and without bringing it forward.
    if (FindWindowA("TForm1", caption))
        return 0;
    return std::nullopt;
}

int RunProgram(int& argc, char** argv, const std::function<bool()>& createForms)
{
    CpuLoadSamplerStart();
    vcl::Application->Initialize(argc, argv);
    const bool started = createForms();
    if (!started)
        vcl::Application->Terminate();
    vcl::Application->Run();
    CpuLoadSamplerEnd();
    return started ? 0 : 1;
}
