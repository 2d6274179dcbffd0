#include "host/CommandLine.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifndef PELMORA_VERSION
#define PELMORA_VERSION "0"
#endif

namespace platform::host {

#ifdef _WIN32
// On Windows the settings are the user's registry; the prefix holds the machine's SYSTEM.INI.
const char PrefixHelp[] = "Environment:\n"
                          "  PELMORA_PREFIX  the folder of the machine's files (default\n"
                          "                  %LOCALAPPDATA%\\Pelmora)\n";
#else
const char PrefixHelp[] = "Environment:\n"
                          "  PELMORA_PREFIX  the folder of the settings (default $XDG_DATA_HOME/pelmora,\n"
                          "                  that is ~/.local/share/pelmora)\n";
#endif

namespace {

// The program's name as its file names it, without folder: "C:\\Pelmora\\Pelmora.exe" is "Pelmora" on
// Windows, where the file's extension is no part of a program's name.
std::string programName(const char* argv0, const char* fallbackName)
{
    if (!argv0 || !*argv0)
        return fallbackName;
    std::string name = argv0;
#ifdef _WIN32
    if (const std::size_t cut = name.find_last_of("\\/:"); cut != std::string::npos)
        name.erase(0, cut + 1);
    if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0)
        name.resize(name.size() - 4);
#else
    if (const std::size_t cut = name.rfind('/'); cut != std::string::npos)
        name.erase(0, cut + 1);
#endif
    return name;
}

}  // namespace

std::optional<int> standardOption(const char* argument, const char* program, const char* usage)
{
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (std::strcmp(argument, "--version") == 0) {
        std::printf("%s (Pelmora) %s\n", program, PELMORA_VERSION);
        return 0;
    }
    if (std::strncmp(argument, "--", 2) == 0) {
        std::fprintf(stderr, "%s: unknown option '%s' (try --help)\n", program, argument);
        return 2;
    }
    return std::nullopt;
}

std::optional<int> takeNoArguments(int argc, char** argv, const char* fallbackName, const char* summary)
{
    // Named as it was started: "pelmora-manager" through its launcher, "Manager" in its folder.
    const std::string name = programName(argc > 0 ? argv[0] : nullptr, fallbackName);
    const char* program = name.c_str();
    const std::string usage = std::string("Usage: ") + program + " [--help | --version]\n" + summary + "\n\n" +
                              PrefixHelp;
    for (int i = 1; i < argc; ++i) {
        if (auto code = standardOption(argv[i], program, usage.c_str()))
            return code;
        std::fprintf(stderr, "%s: unknown %s '%s' (try --help)\n", program,
                     argv[i][0] == '-' ? "option" : "argument", argv[i]);
        return 2;
    }
    return std::nullopt;
}

}  // namespace platform::host
