// A process-start double: it lists what it was asked to start and starts nothing.
#pragma once

#include "services/ProcessStarter.h"

namespace testing_machine {

class FakeProcessStarter : public platform::ProcessStarter {
public:
    struct Started {
        std::filesystem::path program;
        std::vector<std::string> args;
        std::filesystem::path workingDir;
    };
    std::vector<Started> started;
    bool refuse = false;

    bool start(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::filesystem::path& workingDir) override
    {
        if (refuse)
            return false;
        started.push_back({program, args, workingDir});
        return true;
    }
};

}  // namespace testing_machine
