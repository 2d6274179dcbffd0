// Programs started with posix_spawn, never through a shell; each one's end is reaped, by its pid, so no
// zombie stays and no other child of the process is touched.
#pragma once

#include "services/ProcessStarter.h"

namespace platform::host {

class HostProcessStarter : public ProcessStarter {
public:
    bool start(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::filesystem::path& workingDir) override;
};

}  // namespace platform::host
