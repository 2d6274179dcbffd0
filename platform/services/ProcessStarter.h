// Starting programs: the tray monitor starts the Manager from the install folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // Starts `program` with `args` in `workingDir`, without a shell, and does not wait for it. False
    // when the program cannot be started (missing, not executable).
    virtual bool start(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& workingDir) = 0;
};

}  // namespace platform
