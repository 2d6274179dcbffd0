// The first steps both programs take: answer --help and --version, start in the program's own folder,
// choose Qt's platform, install the host machine, and end when a copy of the program already runs (a
// top-level TForm1 window with the program's caption).
#pragma once

#include "host/HostMachine.h"

#include <optional>

// An exit code when the program is to end here: 0 after --help or --version, 2 for an argument (the
// programs take none), 1 after showing why the machine could not be started (a damaged settings store,
// say), 0 when another copy runs. Nothing when the program goes on. `summary` is --help's description.
std::optional<int> StartProgram(platform::host::HostMachine& host, int& argc, char** argv, const char* title,
                                const char* caption, const char* summary);
