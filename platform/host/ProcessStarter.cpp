#include "host/ProcessStarter.h"

#include <cerrno>
#include <spawn.h>
#include <system_error>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform::host {

namespace {

// A started program outlives nothing of ours, and its end must not leave a zombie behind. Each is
// waited for by a thread of its own, by its pid: the rest of the process keeps the default handling of
// its children, so code that starts a child and waits for it gets its status as usual.
void reapWhenItEnds(pid_t pid)
{
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the program runs all the same, and stays a zombie once it ends.
    }
}

}  // namespace

bool HostProcessStarter::start(const std::filesystem::path& program, const std::vector<std::string>& args,
                               const std::filesystem::path& workingDir)
{
    if (access(program.c_str(), X_OK) != 0)
        return false;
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
    if (rc != 0)
        return false;
    reapWhenItEnds(pid);
    return true;
}

}  // namespace platform::host
