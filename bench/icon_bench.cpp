// The level icon: drawing one and handing it to the notification area, as the tray monitor does every
// second with the level icon on (and twice more per recovery).
//
// The form runs on the host machine (real settings store in a temporary prefix, standard icon size 32 x
// 32, offscreen Qt) with a notification area that takes every message and keeps nothing, so the figure
// is the drawing and the icon component's work, not a tray host's.
//
//   CreateIcon/<FreeRAM>/<busy>  the whole operation: two bitmaps, the figure, the bar, the icon, the
//                                hand-over.
//   HandOver                     assigning a ready icon to the tray icon (two, alternately).
//   QtFloor                      the least the drawing can cost here: a 32 x 32 QImage filled, one text
//                                with a font made once, one rectangle, converted to a pixmap-ready ARGB
//                                image.
#include "TrayBenchHost.h"
#include "vcl/Graphics.h"
#include "win32/Gdi.h"
#include "win32/Window.h"

#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Host : bench::TrayHost {
    Host() : TrayHost("icon_bench", [](platform::Machine&) {}) {}
};

std::unique_ptr<Host> g_host;

// Resident memory of this process in kB, to see that icons made and released leave nothing behind.
double residentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024;
}

Host& host()
{
    if (!g_host)
        g_host = std::make_unique<Host>();
    return *g_host;
}

void CreateIcon(benchmark::State& state)
{
    Host& h = host();
    h.form->State.FreeRAM = static_cast<WORD>(state.range(0));
    const auto busy = static_cast<WORD>(state.range(1));
    const long before = h.area.messages;
    h.form->CreateIcon(busy);
    const double rssBefore = residentKb();
    for (auto _ : state)
        h.form->CreateIcon(busy);
    state.counters["area_messages_per_icon"] =
        static_cast<double>(h.area.messages - before - 1) / static_cast<double>(state.iterations());
    state.counters["rss_growth_kB"] = residentKb() - rssBefore;
}

void HandOver(benchmark::State& state)
{
    Host& h = host();
    vcl::TIcon icons[2];
    for (int i = 0; i < 2; ++i) {
        h.form->State.FreeRAM = static_cast<WORD>(10 + i);
        h.form->CreateIcon(0);
        icons[i].Assign(h.form->TrayIcon1->Icon());
    }
    int next = 0;
    const long before = h.area.messages;
    for (auto _ : state) {
        h.form->TrayIcon1->SetIcon(&icons[next]);
        next ^= 1;
    }
    state.counters["area_messages_per_icon"] =
        static_cast<double>(h.area.messages - before) / static_cast<double>(state.iterations());
}

void QtFloor(benchmark::State& state)
{
    host();
    QFont font(QStringLiteral("serif"));
    font.setPixelSize(23);
    font.setStyleStrategy(QFont::NoAntialias);
    for (auto _ : state) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(0xFFC0C0C0u);
        {
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(4, 20), QStringLiteral("42"));
            painter.setBrush(QColor(0, 255, 0));
            painter.drawRect(0, 24, 31, 7);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

constexpr int Repetitions = 5;

BENCHMARK(CreateIcon)
    ->ArgNames({"FreeRAM", "busy"})
    ->Args({7, 0})
    ->Args({42, 0})
    ->Args({1024, 0})
    ->Args({20000, 0})
    ->Args({42, 1})
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(HandOver)->Repetitions(Repetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(QtFloor)->Repetitions(Repetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_host.reset();
    return 0;
}
