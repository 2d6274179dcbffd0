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

// Starts `program`, waits for its first pixels, and records the time; ends it before the next round.
void startToFirstPaint(benchmark::State& state, const fs::path& program)
{
    Screen& s = Screen::get();
    const std::map<std::string, std::string> env = {{"PELMORA_PREFIX", s.prefix.string()}};
    long rss = -1;
    for (auto _ : state) {
        const std::uint32_t empty = s.centre();
        const auto start = Clock::now();
        const pid_t pid = s.desktop.start(program, {}, program.parent_path(), env, s.prefix.parent_path() / "log");
        Clock::time_point shown;
        while (true) {
            if (s.centre() != empty) {
                shown = Clock::now();
                break;
            }
            if (Clock::now() - start > std::chrono::seconds(20)) {
                state.SkipWithError("the window did not appear");
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        if (rss < 0) {
            // Once open and settled.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            rss = residentKb(pid);
        }
        ::kill(pid, SIGTERM);
        s.desktop.wait(pid, std::chrono::seconds(10));
    }
    state.counters["rss_kB"] = static_cast<double>(rss);
}

void BM_BareQtWindow_StartToFirstPaint(benchmark::State& state)
{
    startToFirstPaint(state, fs::canonical("/proc/self/exe").parent_path() / "bare_qt_window");
}

void BM_Manager_StartToFirstPaint(benchmark::State& state)
{
    startToFirstPaint(state, binDir() / "Manager");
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

BENCHMARK(BM_BareQtWindow_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)
    ->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Manager_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)
    ->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Manager_Apply)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
