// A program's first steps on Windows, before the machine starts, and the box that says why it could
// not start.
#include "host/HostMachine.h"

#include "bridge/Dialogs.h"
#include "bridge/Module.h"
#include "services/ProcessStarter.h"

#include <cstdio>
#include <system_error>

namespace platform::host {

// There is no toolkit to choose on Windows: the native backend is the only one.
void chooseQtPlatform() {}

void enterProgramFolder()
{
    const std::filesystem::path self = bridge::programFile();
    if (self.has_parent_path())
        bridge::enterFolder(self.parent_path());
}

void enterProgram(const char*) { enterProgramFolder(); }

// The box is for a user who started the program from the desktop, where standard error goes nowhere;
// started from a console or a script, the program says it there and ends without waiting on a box
// nobody may be there to close.
void reportStartFailure(int&, char**, const std::string& title, const std::string& error)
{
    std::fprintf(stderr, "%s: %s\n", title.c_str(), error.c_str());
    std::fflush(stderr);
    if (bridge::hasVisibleDesktop() && !bridge::hasStandardError())
        bridge::messageBox(title, error, bridge::BoxIcon::Error, false, false);
}

}  // namespace platform::host

namespace platform {

// Windows runs any file it can load as a program; whether it can is its answer when it is started, so
// here a file that is there is one that may be run.
bool mayRun(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace platform
