// What the log-on runner trusts: it runs at every log-on of every user, as root for a root log-on, so
// it starts nothing that another user could have placed, and reads no Run key another user could have
// written.
#pragma once

#include "Prefix.h"
#include "services/ProcessStarter.h"

#include <optional>
#include <string>
#include <utility>

#include <sys/types.h>

namespace logon {

// Starts a program through `starter` only when the program's file and every folder above it are the
// user's or root's and nobody else can write them (see platform::host::othersCanChange).
class TrustedStarter : public platform::ProcessStarter {
  public:
    TrustedStarter(platform::ProcessStarter& starter, uid_t user) : m_starter(starter), m_user(user) {}

    bool start(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::filesystem::path& workingDir) override;
    // Why a program was refused since the last call; empty when none was.
    std::string takeRefusal() { return std::exchange(m_refusal, {}); }

  private:
    platform::ProcessStarter& m_starter;
    uid_t m_user;
    std::string m_refusal;
};

// Why another user could change the Run keys of `prefix`: its folder, a folder above it, or the
// settings store or its -wal or -shm file can be written by someone but the user and root. Nothing
// when they cannot, or when they are not there.
std::optional<std::string> prefixOpenToOthers(const platform::Prefix& prefix, uid_t user);

}  // namespace logon
