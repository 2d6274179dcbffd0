#include "host/ProcessStarter.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::host {

namespace {

// A started program outlives nothing of ours; reaping it as soon as it ends keeps the process table
// clean without a thread or a handler of our own.
void reapChildrenAutomatically()
{
    static const bool done = [] {
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sa.sa_flags = SA_NOCLDWAIT;
        sigaction(SIGCHLD, &sa, nullptr);
        return true;
    }();
    (void)done;
}

}  // namespace

bool HostProcessStarter::start(const std::filesystem::path& program, const std::vector<std::string>& args,
                               const std::filesystem::path& workingDir)
{
    if (access(program.c_str(), X_OK) != 0)
        return false;
    reapChildrenAutomatically();
    std::vector<std::string> strings = {program.string()};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The new program starts in a session of its own, so it is not ended with ours.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}

}  // namespace platform::host
