// Programs started with posix_spawn, never through a shell; their ends are reaped so no zombie stays.
#pragma once

#include "services/ProcessStarter.h"

namespace platform::host {

class HostProcessStarter : public ProcessStarter {
public:
    bool start(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::filesystem::path& workingDir) override;
};

}  // namespace platform::host
