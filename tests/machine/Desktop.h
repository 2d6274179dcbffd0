// A real X desktop for end-to-end tests: Xvfb on a display of its own, optionally a tray host (trayer,
// which embeds XEmbed icons without a window manager), and the means to start the real programs on a
// fresh prefix, click, screenshot and wait for what they do. Nothing here sleeps for a fixed time where
// it can wait on a condition instead.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_machine {

class Desktop {
public:
    // Starts Xvfb (1024x768x24) with -displayfd; throws when it cannot.
    Desktop();
    ~Desktop();  // ends every process it started
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    const std::string& display() const { return m_display; }
    // Starts a tray host at the bottom of the screen and waits until it has mapped its window.
    void startTrayHost();

    // The environment for programs on this desktop: DISPLAY, a private XDG_RUNTIME_DIR, no session bus
    // (so no StatusNotifierItem watcher is found and Qt uses XEmbed), QT_QPA_PLATFORM=xcb, plus `extra`.
    std::map<std::string, std::string> environment(const std::map<std::string, std::string>& extra = {}) const;

    // Starts `program` with `args` in `cwd`; returns its pid. Its output goes to `log` when given.
    pid_t start(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& cwd, const std::map<std::string, std::string>& extra = {},
                const std::filesystem::path& log = {});
    // Waits for a started process to end; its exit code, or -1 on timeout (the process is left running).
    int wait(pid_t pid, std::chrono::milliseconds timeout);
    bool running(pid_t pid);

    // Runs a command to its end on this display and returns its standard output (trimmed).
    std::string run(const std::vector<std::string>& argv, int* exitCode = nullptr) const;
    // xdotool and ImageMagick helpers.
    std::vector<std::string> windowsByName(const std::string& name) const;
    void screenshot(const std::filesystem::path& png, const std::string& window = "root") const;

    // Polls `condition` every 20 ms until it holds or `timeout` passes.
    static bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

private:
    pid_t m_xvfb = -1;
    pid_t m_tray = -1;
    std::string m_display;
    std::filesystem::path m_runtimeDir;
    std::vector<pid_t> m_started;
};

}  // namespace testing_machine
