#include "Desktop.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testing_machine {

namespace {

std::vector<char*> cstrings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

Desktop::Desktop()
{
    char dir[] = "/tmp/pelmora-desktop-XXXXXX";
    if (!mkdtemp(dir))
        throw std::runtime_error("cannot make a runtime folder");
    m_runtimeDir = dir;

    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp"};
    auto argv = cstrings(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&m_xvfb, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start Xvfb");
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not report its display");
    m_display = ":" + number;
}

Desktop::~Desktop()
{
    for (auto it = m_started.rbegin(); it != m_started.rend(); ++it)
        stop(*it);
    stop(m_tray);
    stop(m_xvfb);
    std::error_code ec;
    std::filesystem::remove_all(m_runtimeDir, ec);
}

std::map<std::string, std::string> Desktop::environment(const std::map<std::string, std::string>& extra) const
{
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env["DISPLAY"] = m_display;
    env["XDG_RUNTIME_DIR"] = m_runtimeDir.string();
    env["QT_QPA_PLATFORM"] = "xcb";
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (m_runtimeDir / "no-bus").string();
    env.erase("WAYLAND_DISPLAY");
    for (const auto& [k, v] : extra)
        env[k] = v;
    return env;
}

pid_t Desktop::start(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd, const std::map<std::string, std::string>& extra,
                     const std::filesystem::path& log)
{
    std::vector<std::string> argvStrings = {program.string()};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : environment(extra))
        envStrings.push_back(k + "=" + v);
    auto argv = cstrings(argvStrings);
    auto envp = cstrings(envStrings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string logPath = log.empty() ? "/dev/null" : log.string();
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(rc));
    m_started.push_back(pid);
    return pid;
}

int Desktop::wait(pid_t pid, std::chrono::milliseconds timeout)
{
    int status = 0;
    const bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    if (!ended)
        return -1;
    std::erase(m_started, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Desktop::running(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

void Desktop::startTrayHost()
{
    m_tray = start("/usr/bin/trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                                       "--height", "32", "--SetDockType", "true", "--transparent", "false"},
                   "/");
    std::erase(m_started, m_tray);
    if (!waitFor([&] { return !windowsByName("panel").empty(); }, std::chrono::seconds(10)))
        throw std::runtime_error("the tray host did not map its window");
}

std::string Desktop::run(const std::vector<std::string>& command, int* exitCode) const
{
    std::string line;
    for (const auto& [k, v] : environment())
        if (k == "DISPLAY" || k == "XDG_RUNTIME_DIR")
            line += k + "='" + v + "' ";
    line += "env";
    for (const auto& a : command) {
        std::string quoted = "'";
        for (char c : a)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += " " + quoted + "'";
    }
    FILE* p = popen(line.c_str(), "r");
    if (!p)
        return {};
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = pclose(p);
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

std::vector<std::string> Desktop::windowsByName(const std::string& name) const
{
    std::vector<std::string> ids;
    const std::string out = run({"xdotool", "search", "--name", name});
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        if (end > start)
            ids.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return ids;
}

void Desktop::screenshot(const std::filesystem::path& png, const std::string& window) const
{
    run({"import", "-window", window, png.string()});
}

bool Desktop::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace testing_machine
