// Whether a file may be run, as Linux decides it: the execute permission for this user.
#include "services/ProcessStarter.h"

#include <unistd.h>

namespace platform {

bool mayRun(const std::filesystem::path& path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace platform
