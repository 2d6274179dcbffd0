// The programs as a user has them after `cmake --install`: a tree installed from this build into a
// temporary folder, a fresh prefix for the settings, and the means to run installed programs to their
// end or leave them running, and to find them among the machine's processes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace desktop_test {

// What a finished program left: its exit code (-1 when it had to be ended), standard output and error.
struct Finished {
    int code = -1;
    std::string out, err;
};

// Runs `argv` in `cwd` with the current environment plus `env` (an empty value removes a variable)
// to its end, at most `timeout`.
Finished run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
             const std::filesystem::path& cwd = "/", std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Starts `argv` and leaves it running; its output goes to `log`.
pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::filesystem::path& cwd, const std::filesystem::path& log);

// Polls `condition` every 20 ms until it holds or `timeout` passes.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// The processes whose program file is `exe` and whose environment holds `marker` ("NAME=value").
std::vector<pid_t> processesOf(const std::filesystem::path& exe, const std::string& marker);
// A process's current directory, or empty when it is gone.
std::filesystem::path cwdOf(pid_t pid);
// Ends `pid` (SIGTERM, then SIGKILL) and waits until it has gone, reaping it when it is our child.
void end(pid_t pid);

std::string readFile(const std::filesystem::path& file);

// A temporary folder with an installed tree and a settings prefix of its own, both removed afterwards;
// every process started through it and every process of its installed programs is ended first.
class InstalledTree {
public:
    // Installs this build with `cmake --install` for `prefix`; into a staging folder (DESTDIR) when
    // `staged`, else into `prefix` itself, which then lies in the temporary folder.
    explicit InstalledTree(bool staged = false, const std::string& prefix = "");
    ~InstalledTree();
    InstalledTree(const InstalledTree&) = delete;
    InstalledTree& operator=(const InstalledTree&) = delete;

    bool ok() const { return m_install.code == 0; }
    const Finished& installLog() const { return m_install; }
    const std::filesystem::path& root() const { return m_root; }
    // The prefix as the installed files name it, and where its files are on the disk.
    const std::filesystem::path& prefix() const { return m_prefix; }
    std::filesystem::path onDisk(const std::filesystem::path& installedPath) const;
    std::filesystem::path installFolder() const { return onDisk(m_prefix / "lib" / "pelmora"); }
    // The settings prefix: PELMORA_PREFIX for every program run here.
    const std::filesystem::path& settings() const { return m_settings; }
    std::map<std::string, std::string> environment(const std::map<std::string, std::string>& extra = {}) const;

    // Runs pelmora-reg of the installed tree on the settings prefix.
    Finished reg(const std::vector<std::string>& args) const;
    // The installed programs of this tree that run on its settings prefix.
    std::vector<pid_t> running(const std::string& program) const;

private:
    std::filesystem::path m_root, m_prefix, m_destdir, m_settings;
    Finished m_install;
};

}  // namespace desktop_test
