// The manners every program of ours has on the command line: --help and --version print and end, an
// option it does not know is named in an error. The programs themselves take no arguments.
#pragma once

#include <optional>

namespace platform::host {

// The lines of --help that name the environment every program reads: where the settings are.
extern const char PrefixHelp[];

// For a program that takes no arguments: the exit code when it is to end here (0 after --help or
// --version, 2 after naming an unknown option or argument on standard error), nothing when it goes on.
// The program is named as argv[0] names it (`fallbackName` without one); `summary` is the line of
// --help that says what the program does.
std::optional<int> takeNoArguments(int argc, char** argv, const char* fallbackName, const char* summary);

// The same for one argument of a program that takes others: 0 after printing `usage` (--help) or the
// version ("PROGRAM (Pelmora) VERSION"), 2 after naming an unknown option ("--..."), nothing for an
// argument the program reads itself.
std::optional<int> standardOption(const char* argument, const char* program, const char* usage);

}  // namespace platform::host
