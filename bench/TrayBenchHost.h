// The tray monitor's form on the host machine for benchmarks: a temporary prefix with the real settings
// store, real /proc figures, offscreen Qt, and a notification area that takes every message and keeps
// nothing (so the figures are ours, not a tray host's). Made once per benchmark program.
#pragma once

#include "common/CpuLoadSampler.h"
#include "host/HostMachine.h"
#include "services/NotificationArea.h"
#include "tray/Unit1.h"
#include "vcl/Forms.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace bench {

class QuietArea : public platform::NotificationArea {
public:
    long messages = 0;
    bool add(const platform::NotifyIcon&) override { return ++messages, true; }
    bool modify(const platform::NotifyIcon&) override { return ++messages, true; }
    bool remove(const platform::NotifyIcon&) override { return ++messages, true; }
};

struct TrayHost {
    std::filesystem::path prefix;
    platform::host::HostMachine machine;
    QuietArea area;
    TForm1* form = nullptr;

    // `adjust` may swap in further services before the form is made.
    template <class Adjust>
    TrayHost(const char* name, Adjust adjust)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        prefix = pattern;
        setenv("PELMORA_PREFIX", prefix.c_str(), 1);
        unsetenv("PELMORA_PROC");
        unsetenv("PELMORA_TRACE");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::string error;
        if (!machine.start(error))
            throw std::runtime_error(error);
        platform::Machine m = platform::machine();
        m.notificationArea = &area;
        adjust(m);
        platform::installMachine(m);

        static int argc = 1;
        static std::string program;
        program = name;
        static char* argv[] = {program.data(), nullptr};
        CpuLoadSamplerStart();
        vcl::Application->Initialize(argc, argv);
        form = new TForm1(nullptr);
        form->Timer1->SetEnabled(false);  // ticks are driven by the benchmark alone
    }
    ~TrayHost()
    {
        delete form;
        CpuLoadSamplerEnd();
        std::filesystem::remove_all(prefix);
    }
};

}  // namespace bench
