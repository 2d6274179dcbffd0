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

// One window of the display as `xwininfo -tree` lists it: depth 1 for the root's children, 2 for
// theirs, and so on; x and y are absolute.
struct XWindow {
    unsigned long id = 0;
    std::string name;
    std::string wmClass;  // the class part of WM_CLASS (its second string)
    int depth = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

class Desktop {
public:
    // Whether Xvfb, the tray host and the X tools the helpers call are installed.
    static bool toolsInstalled();

    // Starts Xvfb (1024x768x24) with -displayfd and waits until it is ready; throws when it cannot.
    Desktop();
    ~Desktop();  // ends every process it started
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    const std::string& display() const { return m_display; }
    // Starts a tray host `height` pixels high at the bottom of the screen and waits until it has mapped
    // its window.
    void startTrayHost(int height = 32);
    // Ends the tray host (as when a panel crashes or is restarted), which takes its window with it.
    void stopTrayHost();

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
    // Crops a screenshot (ImageMagick), enlarged by `scalePercent`.
    void crop(const std::filesystem::path& from, const std::filesystem::path& to, int x, int y, int width,
              int height, int scalePercent = 100) const;

    // Every window on the display, parsed from one `xwininfo -root -tree`.
    std::vector<XWindow> windowTree() const;
    // The ids of the mapped windows whose WM_CLASS matches `wmClass` (a regular expression).
    std::vector<unsigned long> visibleWindowsByClass(const std::string& wmClass) const;
    // The pid a window's owner gives in _NET_WM_PID, or -1.
    pid_t windowPid(unsigned long window) const;

    // Clicks `button` `count` times at (x, y) in one go (count 2 is a double click). Separate calls are
    // kept more than the double-click interval apart, so two clicks never merge into a double click.
    void click(int button, int x, int y, int count = 1);
    // Clicks at (x, y) relative to `window`'s origin, with the same spacing.
    void clickInWindow(unsigned long window, int button, int x, int y);
    void moveMouse(int x, int y) const;
    // Presses and releases each key (X keysym names such as "Down", "Return") in turn.
    void keys(const std::vector<std::string>& keysyms) const;

    // Polls `condition` every 20 ms until it holds or `timeout` passes.
    static bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

private:
    void keepClicksApart();
    // Starts Xvfb and waits until it is ready; the display's name, or empty when the server stopped.
    std::string startXvfb();

    pid_t m_xvfb = -1;
    pid_t m_tray = -1;
    std::string m_display;
    std::filesystem::path m_runtimeDir;
    std::vector<pid_t> m_started;
    std::chrono::steady_clock::time_point m_lastClick{};
};

}  // namespace testing_machine
