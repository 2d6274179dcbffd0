// The first steps both programs take: answer --help and --version, start in the program's own folder,
// choose the toolkit's platform, install the host machine, and end when a copy of the program already
// runs (a top-level TForm1 window with the program's caption). Then the steps both take to run and end.
#pragma once

#include "host/HostMachine.h"

#include <functional>
#include <optional>

// An exit code when the program is to end here: 0 after --help or --version, 2 for an argument (the
// programs take none), 1 after showing why the machine could not be started (a damaged or read-only
// settings store, say: on standard error, and in an error box as well when there is a display), 0 when
// another copy runs. Nothing when the program goes on. `summary` is --help's description.
std::optional<int> StartProgram(platform::host::HostMachine& host, int& argc, char** argv, const char* title,
                                const char* caption, const char* summary);

// Runs the program once StartProgram let it go on: the processor statistics for the program's life, the
// application with the forms `createForms` makes, and its message loop. The end is the same however the
// loop ended (the main form closed, SIGTERM, SIGHUP or SIGINT): the forms are freed, the application's
// window registration removed, the statistics stopped. `createForms` answers false when the program
// cannot go on (its error has been shown); the exit code is then 1, else 0.
int RunProgram(int& argc, char** argv, const std::function<bool()>& createForms);
