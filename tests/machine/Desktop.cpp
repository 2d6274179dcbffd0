/*
 * Runs a private Xvfb server and drives programs on it through spawned command-line tools. The
 * constructor makes a temporary folder and waits for the server to report its display; programs
 * and tools then get that display from environment(). Long-lived programs go through start(),
 * which spawns them directly and keeps their pids, while short tools go through run(), which
 * builds a shell line and returns text for the window queries to parse. Waits for a program or
 * window poll through waitFor(). The destructor ends the programs before the server they are
 * clients of.
 */
#include "Desktop.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testing_machine {

namespace {

// The result points into `strings`, so that vector must stay alive and unchanged until the spawn
// call has returned. The closing null marks the end of the array for posix_spawn.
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
    // kill() with 0 would signal the caller's own process group, and with -1 every process it may
    // signal, so unset pids must stop here.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Gives the process 100 x 20 ms, about two seconds, to end on SIGTERM. The waitpid call also
    // reaps it, so no zombie stays behind.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The full path of a program on PATH, or empty.
std::filesystem::path findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry means the current directory: "/usr/bin::/bin" yields "/usr/bin", "."
        // and "/bin".
        const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// More than any desktop's double-click interval (Qt's default is 400 ms).
constexpr auto kClickSpacing = std::chrono::milliseconds(700);

}  // namespace

bool Desktop::toolsInstalled()
{
    for (const char* tool : {"Xvfb", "trayer", "xdotool", "xwininfo", "import", "convert"})
        if (findProgram(tool).empty())
            return false;
    return true;
}

Desktop::Desktop()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/pelmora-desktop-XXXXXX";
    if (!mkdtemp(dir))
        throw std::runtime_error("cannot make a runtime folder");
    m_runtimeDir = dir;

    m_display = startXvfb();
    if (m_display.empty()) {
        // No destructor runs for an object whose constructor throws, so the folder has to be
        // removed here.
        std::error_code ec;
        std::filesystem::remove_all(m_runtimeDir, ec);
        throw std::runtime_error("Xvfb did not report its display");
    }
}

std::string Desktop::startXvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // -noreset: by default the server resets whenever its last client disconnects, and a client that
    // connects during the reset is turned away ("cannot open display"). The tests connect and
    // disconnect all the time (every xdotool or xwininfo run), so without it the tray host or a probe
    // fails now and then.
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp", "-noreset"};
    auto argv = cstrings(args);
    const std::string log = (m_runtimeDir / "xvfb.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server inherits the write end under the number given to -displayfd; it has no use for
    // the read end.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end before reading. Otherwise the pipe would stay
    // open after the server died, and the loop below would wait for its timeout instead of seeing
    // the end of the pipe.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start Xvfb");
    }
    // The server picks a free display number and writes it once it accepts clients; the pipe closes
    // without it when the server stopped.
    std::string reported;
    pollfd p{fds[0], POLLIN, 0};
    // The 30 seconds apply to each byte, not to the whole number. A closed pipe also wakes poll;
    // read then returns 0 and the loop ends. The bytes "99" and a newline become the display
    // ":99".
    while (poll(&p, 1, 30000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        reported += c;
    }
    close(fds[0]);
    if (reported.empty()) {
        stop(pid);
        return {};
    }
    m_xvfb = pid;
    return ":" + reported;
}

Desktop::~Desktop()
{
    // Newest first, then the tray host, then the server. The folder goes last because the logs and
    // the runtime directory of these processes are in it.
    for (auto it = m_started.rbegin(); it != m_started.rend(); ++it)
        stop(*it);
    stop(m_tray);
    stop(m_xvfb);
    std::error_code ec;
    std::filesystem::remove_all(m_runtimeDir, ec);
}

// Later steps win: the inherited variables come first, then the desktop's own settings, then
// `extra`, which can therefore replace even DISPLAY.
std::map<std::string, std::string> Desktop::environment(const std::map<std::string, std::string>& extra) const
{
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Only the first '=' separates name and value, so "A=b=c" gives A the value "b=c".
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
    // Output and errors are opened separately and so have separate file offsets. O_APPEND keeps
    // them from overwriting each other in the shared log, and keeps what earlier runs wrote.
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in the order they were added. A relative log path is thus resolved against
    // the caller's directory, while a relative program path is looked up from `cwd`.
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
    // The process has been reaped and the system may reuse its pid, so the destructor must no
    // longer signal it.
    std::erase(m_started, pid);
    // A process ended by a signal gives 128 plus the signal number, as in a shell: SIGKILL (9)
    // gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Finding the process ended also reaps it and drops its status. Use wait() when the exit code
// matters.
bool Desktop::running(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

void Desktop::startTrayHost(int height)
{
    // trayer maps one window of its own, named "panel" with the class "trayer", and embeds the icons in it.
    m_tray = start(findProgram("trayer"),
                   {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", std::to_string(height),
                    "--SetDockType", "true", "--transparent", "false"},
                   "/", {}, m_runtimeDir / "trayer.log");
    // The tray host is tracked by m_tray alone; left in both places, it would be stopped twice.
    std::erase(m_started, m_tray);
    // xdotool tells which windows are visible and xwininfo tells their names, so the panel counts
    // as ready only when one id satisfies both.
    const auto panelMapped = [&] {
        const auto ids = visibleWindowsByClass("^trayer$");
        for (const XWindow& w : windowTree())
            if (w.name == "panel" && w.wmClass == "trayer" && std::find(ids.begin(), ids.end(), w.id) != ids.end())
                return true;
        return false;
    };
    if (!waitFor(panelMapped, std::chrono::seconds(30)))
        throw std::runtime_error("the tray host did not map its window on " + m_display +
                                 "; running: " + (running(m_tray) ? "yes" : "no") + "; log:\n" +
                                 run({"cat", (m_runtimeDir / "trayer.log").string()}) + "\ntree:\n" +
                                 run({"xwininfo", "-root", "-tree"}) +
                                 "\nvisible: " + run({"xdotool", "search", "--onlyvisible", "--class", "trayer"}));
}

void Desktop::stopTrayHost()
{
    stop(m_tray);
    // Makes the destructor's stop() do nothing, and lets startTrayHost() be called again.
    m_tray = -1;
}

// Goes through a shell with the display and runtime folder set in front of the command; other
// variables are inherited from the test process, not taken from environment(). When popen fails
// the result is empty and `exitCode` is left untouched.
std::string Desktop::run(const std::vector<std::string>& command, int* exitCode) const
{
    std::string line;
    for (const auto& [k, v] : environment())
        if (k == "DISPLAY" || k == "XDG_RUNTIME_DIR")
            line += k + "='" + v + "' ";
    line += "env";
    for (const auto& a : command) {
        std::string quoted = "'";
        // Within single quotes the shell takes everything literally except the quote itself, which
        // is closed, escaped and reopened: it's becomes 'it'\''s'.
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
    // Reads to the end before pclose, so a command with much output is not held up by a full pipe.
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
    // Splits the output into lines. "12\n34" gives "12" from 0 to 2, then "34" from 3 to the end;
    // no match means empty output and an empty list.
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

void Desktop::crop(const std::filesystem::path& from, const std::filesystem::path& to, int x, int y, int width,
                   int height, int scalePercent) const
{
    // ImageMagick's order is WIDTHxHEIGHT+X+Y, for example 22x30+1001+737. +repage then drops the
    // canvas offset that -crop leaves on the image.
    const std::string geometry =
        std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
    run({"convert", from.string(), "-crop", geometry, "+repage", "-scale", std::to_string(scalePercent) + "%",
         to.string()});
}

std::vector<XWindow> Desktop::windowTree() const
{
    // A line reads:   0x400006 "Pelmora": ("Pelmora" "Pelmora")  22x30+0+0  +1001+737
    // with three more blanks of indentation per level; a window without a name says (has no name).
    static const std::regex line(R"re(^( +)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \((.*)\) +)re"
                                 R"re((\d+)x(\d+)[+-]-?\d+[+-]-?\d+ +\+(-?\d+)\+(-?\d+)\s*$)re");
    static const std::regex classes(R"re(^"(.*)" "(.*)"$)re");
    std::vector<XWindow> windows;
    std::stringstream out(run({"xwininfo", "-root", "-tree"}));
    std::string text;
    std::smatch m;
    while (std::getline(out, text)) {
        // The headings and child counts that xwininfo prints between the windows do not match and
        // are skipped.
        if (!std::regex_match(text, m, line))
            continue;
        XWindow w;
        // Direct children of the root are indented by 5 blanks: (5 - 5) / 3 + 1 = 1. Their
        // children have 8, which gives 2.
        w.depth = static_cast<int>(m[1].length() - 5) / 3 + 1;
        // Base 16 accepts the 0x prefix. 0x400006 becomes 4194310, the same number xdotool prints
        // in decimal, so ids from both tools can be compared.
        w.id = std::stoul(m[2].str(), nullptr, 16);
        w.name = m[3].str();
        const std::string cls = m[4].str();
        std::smatch c;
        // A window without a class has empty parentheses here, and wmClass stays empty.
        if (std::regex_match(cls, c, classes))
            w.wmClass = c[2].str();
        w.width = std::stoi(m[5].str());
        w.height = std::stoi(m[6].str());
        // Taken from the last pair on the line, the absolute position; the pair right after the
        // size is matched but ignored. A window at -5 reads "+-5", which the pattern allows.
        w.x = std::stoi(m[7].str());
        w.y = std::stoi(m[8].str());
        windows.push_back(w);
    }
    return windows;
}

std::vector<unsigned long> Desktop::visibleWindowsByClass(const std::string& wmClass) const
{
    std::vector<unsigned long> ids;
    std::stringstream out(run({"xdotool", "search", "--onlyvisible", "--class", wmClass}));
    std::string id;
    while (std::getline(out, id))
        if (!id.empty())
            ids.push_back(std::stoul(id));
    return ids;
}

pid_t Desktop::windowPid(unsigned long window) const
{
    int code = 0;
    const std::string out = run({"xdotool", "getwindowpid", std::to_string(window)}, &code);
    // The check for empty output also covers a failed popen, where `code` keeps its initial 0.
    return code == 0 && !out.empty() ? static_cast<pid_t>(std::stol(out)) : -1;
}

void Desktop::keepClicksApart()
{
    // Counts from the moment the last click command returned. If that was 250 ms ago, this sleeps
    // for the remaining 450 ms. Any new clicking method must call this first and set m_lastClick
    // afterwards.
    const auto next = m_lastClick + kClickSpacing;
    const auto now = std::chrono::steady_clock::now();
    if (now < next)
        std::this_thread::sleep_for(next - now);
}

void Desktop::click(int button, int x, int y, int count)
{
    keepClicksApart();
    // One xdotool run for the move and every click, so that the clicks of a double click follow each
    // other closely even on a busy machine.
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", std::to_string(count),
         "--delay", "60", std::to_string(button)});
    m_lastClick = std::chrono::steady_clock::now();
}

void Desktop::clickInWindow(unsigned long window, int button, int x, int y)
{
    keepClicksApart();
    run({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click",
         std::to_string(button)});
    m_lastClick = std::chrono::steady_clock::now();
}

void Desktop::moveMouse(int x, int y) const
{
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

void Desktop::keys(const std::vector<std::string>& keysyms) const
{
    std::vector<std::string> command = {"xdotool", "key", "--delay", "30"};
    command.insert(command.end(), keysyms.begin(), keysyms.end());
    run(command);
}

bool Desktop::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Tested before the deadline, so the condition runs at least once even with a zero
        // timeout, and once more after the last sleep. The timeout does not interrupt a condition
        // that is itself slow.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace testing_machine
