/*
 * Checks that nobody but the given user and root can change what the log-on relies on: a program
 * right before it is handed to the wrapped starter, and the prefix folder and settings store files
 * before the store is opened.
 */
#include "TrustedStart.h"

#include "host/PathTrust.h"

#include <system_error>

namespace logon {

bool TrustedStarter::start(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const std::filesystem::path& workingDir)
{
    // The folders are the user's and root's alone, so what is checked here is what is started.
    if (auto problem = platform::host::othersCanChange(program, m_user)) {
        m_refusal = *problem;
        return false;
    }
    return m_starter.start(program, args, workingDir);
}

std::optional<std::string> prefixOpenToOthers(const platform::Prefix& prefix, uid_t user)
{
    const std::string store = prefix.registryFile().string();
    for (const std::filesystem::path& path :
         {prefix.root(), std::filesystem::path(store), std::filesystem::path(store + "-wal"),
          std::filesystem::path(store + "-shm")}) {
        std::error_code ec;
        // symlink_status looks at the link itself, so a dangling link still gets checked, while a
        // -wal or -shm file that is absent is passed over.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
            continue;
        if (auto problem = platform::host::othersCanChange(path, user))
            return problem;
    }
    return std::nullopt;
}

}  // namespace logon
