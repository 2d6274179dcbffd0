/*
 * Installs the build into a temporary folder, then starts, watches and ends the programs found
 * there. Short commands and long-running programs share one launch path, which lays changes over
 * the inherited environment and sends output to files. A short command is polled to its end and
 * its files are read back, while a long-running one is handed to the caller as a pid. The tree
 * keeps no list of what it started: it finds its programs again through /proc, by program file and
 * settings prefix, and its destructor relies on that lookup before deleting the folder.
 */
#include "InstalledTree.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace desktop_test {

namespace {

// The pointers lead into `strings`, which must outlive the result and stay unchanged while it is
// used. The closing null marks the end of the list for posix_spawnp.
std::vector<char*> cstrings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra)
{
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Splits at the first '=' only, so "A=b=c" gives the name A and the value "b=c".
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : extra) {
        // An empty value means removal, so {"DISPLAY", ""} starts the child with no DISPLAY at all
        // rather than an empty one.
        if (v.empty())
            env.erase(k);
        else
            env[k] = v;
    }
    std::vector<std::string> out;
    for (const auto& [k, v] : env)
        out.push_back(k + "=" + v);
    return out;
}

pid_t start(std::vector<std::string> argv, const std::map<std::string, std::string>& env, const fs::path& cwd,
            const fs::path& out, const fs::path& err)
{
    std::vector<std::string> envStrings = environmentWith(env);
    auto args = cstrings(argv);
    auto envp = cstrings(envStrings);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // With spawn, output and errors name the same file but are opened separately, each with its
    // own offset. Appending keeps one from overwriting the other.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Runs after the opens above, so a relative output path is still taken from the caller's
    // folder, not from `cwd`.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself instead of setting errno.
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

fs::path tempFile(const char* name)
{
    // mkstemp replaces the X's in place and creates the file, so the name stays reserved after the
    // close, until start opens it again.
    std::string pattern = (fs::temp_directory_path() / (std::string("pelmora-") + name + "-XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("cannot make a temporary file");
    close(fd);
    return pattern;
}

}  // namespace

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it runs at least once even with a zero timeout.
    // A slow condition can overrun the limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

Finished run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, const fs::path& cwd,
             std::chrono::milliseconds timeout)
{
    // Files rather than pipes: a child with much output cannot block on a full pipe, and a
    // background process that keeps them open does not hold up the return.
    const fs::path out = tempFile("out"), err = tempFile("err");
    const pid_t pid = start(argv, env, cwd, out, err);
    int status = 0;
    Finished result;
    // A successful waitpid also reaps the child. Death by a signal is reported as a shell does, so
    // SIGKILL (9) gives 137; after a timeout the code stays -1.
    if (waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout))
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    else
        end(pid);
    result.out = readFile(out);
    result.err = readFile(err);
    fs::remove(out);
    fs::remove(err);
    return result;
}

pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, const fs::path& cwd,
            const fs::path& log)
{
    return start(argv, env, cwd, log, log);
}

std::vector<pid_t> processesOf(const fs::path& exe, const std::string& marker)
{
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code e;
        // A process that has gone or whose link may not be read is skipped. The link holds the
        // resolved path, so a program started through a launcher link matches by its real file.
        if (fs::read_symlink(entry.path() / "exe", e) != exe || e)
            continue;
        std::string env = readFile(entry.path() / "environ");
        // Entries in environ end in NUL. As lines, with a newline put in front, they match only
        // whole: a marker ending in "/a" does not find a value ending in "/ab".
        std::replace(env.begin(), env.end(), '\0', '\n');
        if (("\n" + env).find("\n" + marker + "\n") != std::string::npos)
            found.push_back(std::stoi(name));
    }
    return found;
}

fs::path cwdOf(pid_t pid)
{
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
}

void end(pid_t pid)
{
    // kill treats 0 and negative numbers as process groups or as all processes, so they must not
    // get through.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const auto gone = [pid] {
        int status;
        waitpid(pid, &status, WNOHANG);  // reaps it when it is our child; nothing otherwise
        // Signal 0 only tests for existence. An unreaped child would still count as existing,
        // which is why waitpid comes first.
        return kill(pid, 0) != 0;
    };
    if (!waitFor(gone, 5s)) {
        kill(pid, SIGKILL);
        waitFor(gone, 5s);
    }
}

InstalledTree::InstalledTree(bool staged, const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / "pelmora-install-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_root = pattern;
    m_settings = m_root / "settings";
    fs::create_directories(m_settings);
    const char* build = std::getenv("PELMORA_BUILD_DIR");
    const char* cmake = std::getenv("PELMORA_CMAKE");
    // Returning here leaves the exit code at -1, so ok() is false and the message is in
    // installLog().
    if (!build || !cmake) {
        m_install.err = "PELMORA_BUILD_DIR and PELMORA_CMAKE are not set";
        return;
    }
    std::map<std::string, std::string> env;
    if (staged) {
        m_prefix = prefix.empty() ? fs::path("/usr") : fs::path(prefix);
        m_destdir = m_root / "stage";
        env["DESTDIR"] = m_destdir.string();
    } else {
        m_prefix = prefix.empty() ? m_root / "usr" : fs::path(prefix);
        // The empty value removes a DESTDIR inherited from the caller, which would otherwise
        // redirect this install.
        env["DESTDIR"] = "";
    }
    m_install = run({cmake, "--install", build, "--prefix", m_prefix.string()}, env);
}

InstalledTree::~InstalledTree()
{
    // The programs must end before the folder goes, or they could still write into it.
    for (const char* program : {"Pelmora", "Manager", "pelmora-run"})
        for (pid_t pid : running(program))
            end(pid);
    // With an error code, remove_all reports a failed deletion there instead of throwing out of
    // the destructor.
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

fs::path InstalledTree::onDisk(const fs::path& installedPath) const
{
    // Joining an absolute path would discard the left side, so the root is dropped first:
    // "/usr/bin" becomes "usr/bin" under the staging folder.
    return m_destdir.empty() ? installedPath : m_destdir / installedPath.relative_path();
}

std::map<std::string, std::string> InstalledTree::environment(const std::map<std::string, std::string>& extra) const
{
    std::map<std::string, std::string> env = {{"PELMORA_PREFIX", m_settings.string()}};
    // `extra` is applied last and may replace PELMORA_PREFIX; running() then no longer finds that
    // process. Empty values are kept, for start to act on.
    for (const auto& [k, v] : extra)
        env[k] = v;
    return env;
}

Finished InstalledTree::reg(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv = {(installFolder() / "pelmora-reg").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, environment());
}

std::vector<pid_t> InstalledTree::running(const std::string& program) const
{
    return processesOf(installFolder() / program, "PELMORA_PREFIX=" + m_settings.string());
}

}  // namespace desktop_test
