// The Manager's figures: the time from starting the program to its first pixels on the screen, beside
// a bare Qt Widgets program that shows one window (same desktop, same run); the whole Apply (save,
// reload, signal) on the real settings store; and the resident memory of each program once open.
//
// The programs run on a private Xvfb. "First painted" is the moment the pixel in the middle of the
// screen (inside either window) stops showing the empty desktop: the window is mapped and drawn.
#include "manager/Unit1.h"

#include "Desktop.h"
#include "GuiApplication.h"
#include "TestMachine.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

fs::path binDir()
{
    if (const char* dir = std::getenv("PELMORA_BIN_DIR"))
        return dir;
    // build/bench/manager_bench -> build/bin
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin";
}

// One desktop for the whole run, and an X connection to read its pixels.
struct Screen {
    testing_machine::Desktop desktop;
    xcb_connection_t* x = nullptr;
    xcb_window_t root = 0;
    fs::path prefix;

    Screen()
    {
        x = xcb_connect(desktop.display().c_str(), nullptr);
        if (xcb_connection_has_error(x))
            throw std::runtime_error("cannot reach the test display");
        root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        char pattern[] = "/tmp/pelmora-bench-XXXXXX";
        prefix = fs::path(mkdtemp(pattern)) / "prefix";
    }
    ~Screen()
    {
        xcb_disconnect(x);
        std::error_code ec;
        fs::remove_all(prefix.parent_path(), ec);
    }

    std::uint32_t centre()
    {
        auto cookie = xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 512, 384, 1, 1, ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(x, cookie, nullptr);
        std::uint32_t pixel = 0;
        if (reply && xcb_get_image_data_length(reply) >= 4)
            std::memcpy(&pixel, xcb_get_image_data(reply), 4);
        std::free(reply);
        return pixel;
    }

    static Screen& get()
    {
        static Screen screen;
        return screen;
    }
};

long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Starts `program`, waits for its first pixels and gives the time they took; ends it again. The
// resident memory once it is open and settled goes to `rss` when asked for.
double startToFirstPaint(const fs::path& program, const std::vector<std::string>& args, long* rss = nullptr)
{
    Screen& s = Screen::get();
    const std::map<std::string, std::string> env = {{"PELMORA_PREFIX", s.prefix.string()}};
    const std::uint32_t empty = s.centre();
    const auto start = Clock::now();
    const pid_t pid = s.desktop.start(program, args, program.parent_path(), env, s.prefix.parent_path() / "log");
    double seconds = -1;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (s.centre() != empty) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (rss && seconds >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        *rss = residentKb(pid);
    }
    ::kill(pid, SIGTERM);
    s.desktop.wait(pid, std::chrono::seconds(10));
    return seconds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The programs in turn, round by round (the order rotates), so that all meet the same load of the
// machine: the bare window, the bare window with a line of text, and the Manager. The time of a round
// is the Manager's; the counters give the medians, the Manager's ratio to each yardstick, and each
// program's resident memory once open.
void BM_StartToFirstPaint_ManagerBesideBareQt(benchmark::State& state)
{
    const fs::path bare = fs::canonical("/proc/self/exe").parent_path() / "bare_qt_window";
    struct Program {
        const char* name;
        fs::path path;
        std::vector<std::string> args;
        std::vector<double> times;
        long rss = -1;
    };
    Program programs[] = {{"bare", bare, {}, {}},
                          {"bare_text", bare, {"Target Free RAM"}, {}},
                          {"manager", binDir() / "Manager", {}, {}}};
    int first = 0;
    for (auto _ : state) {
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            Program& p = programs[(first + k) % 3];
            const double t = startToFirstPaint(p.path, p.args, p.rss < 0 ? &p.rss : nullptr);
            ok = ok && t >= 0;
            p.times.push_back(t);
        }
        first = (first + 1) % 3;
        if (!ok) {
            state.SkipWithError("a window did not appear");
            break;
        }
        state.SetIterationTime(programs[2].times.back());
    }
    const double manager = median(programs[2].times);
    for (const Program& p : programs) {
        state.counters[std::string(p.name) + "_ms"] = median(p.times) * 1000;
        state.counters[std::string(p.name) + "_rss_kB"] = static_cast<double>(p.rss);
    }
    state.counters["ratio_to_bare"] = manager / median(programs[0].times);
    state.counters["ratio_to_bare_text"] = manager / median(programs[1].times);
}

// Apply as the button runs it: every value saved, all loaded again, "Update" raised.
void BM_Manager_Apply(benchmark::State& state)
{
    testing_machine::ensureGuiApplication();
    testing_machine::TestMachine machine;
    machine.memory.setMegabytes(256, 128);
    TForm1 form(nullptr);
    int round = 0;
    for (auto _ : state) {
        form.RxSlider1->SetValue(10 + (++round % 20));
        form.Button2->Click();
    }
}

BENCHMARK(BM_StartToFirstPaint_ManagerBesideBareQt)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_Manager_Apply)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
