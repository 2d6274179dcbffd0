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

// Whether this user may run the file at `path`, as the machine's file system says (on Linux, its
// execute permission for this user). The file's answer, not a service's: a test machine's files are
// real files too.
bool mayRun(const std::filesystem::path& path);

}  // namespace platform
