#include "host/CommandLine.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifndef PELMORA_VERSION
#define PELMORA_VERSION "0"
#endif

namespace platform::host {

const char PrefixHelp[] = "Environment:\n"
                          "  PELMORA_PREFIX  the folder of the settings (default $XDG_DATA_HOME/pelmora,\n"
                          "                  that is ~/.local/share/pelmora)\n";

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
    const char* slash = argc > 0 && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
    const std::string name = slash ? slash + 1 : (argc > 0 && argv[0] && *argv[0] ? argv[0] : fallbackName);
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
