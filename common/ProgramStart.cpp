#include "common/ProgramStart.h"

#include "host/CommandLine.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win32/User.h"

#include <QApplication>

std::optional<int> StartProgram(platform::host::HostMachine& host, int& argc, char** argv, const char* title,
                                const char* caption, const char* summary)
{
    if (auto code = platform::host::takeNoArguments(argc, argv, title, summary))
        return code;
    platform::host::enterProgramFolder();
    platform::host::chooseQtPlatform();
    vcl::Application->Title = title;
    std::string error;
    if (!host.start(error)) {
        QApplication app(argc, argv);
        vcl::Application->ShowException(vcl::Exception(error));
        return 1;
    }
    // Another copy is left be, silently and without bringing it forward.
    if (FindWindowA("TForm1", caption))
        return 0;
    return std::nullopt;
}
