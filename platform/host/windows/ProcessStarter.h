// Starting programs on Windows: CreateProcess, not waited for. A program that cannot be started fails
// as Windows says.
#pragma once

#include "services/ProcessStarter.h"

namespace platform::host {

class WindowsProcessStarter : public ProcessStarter {
public:
    bool start(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::filesystem::path& workingDir) override;

    // The command line Windows' programs take apart again into `program` and `args`: each quoted where
    // it holds a blank or a quote, backslashes doubled before a quote.
    static std::wstring commandLine(const std::filesystem::path& program, const std::vector<std::string>& args);
};

}  // namespace platform::host
