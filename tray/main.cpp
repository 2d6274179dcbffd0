// Pelmora, the tray monitor: one instance per user, started at log-on through the autostart entry.
#include "common/CpuLoadSampler.h"
#include "common/ProgramStart.h"
#include "host/Sound.h"
#include "tray/Unit1.h"
#include "vcl/Forms.h"

int main(int argc, char** argv)
{
    platform::host::HostMachine host;
    if (auto exitCode = StartProgram(
            host, argc, argv, "Pelmora", "Pelmora",
            "The tray monitor: keeps physical memory free and shows the free megabytes in the notification area."))
        return *exitCode;
    platform::host::HostSound sound;
    platform::machine().sound = &sound;

    CpuLoadSamplerStart();
    vcl::Application->Initialize(argc, argv);
    TForm1* Form1 = nullptr;
    vcl::Application->CreateForm(Form1);
    vcl::Application->Run();
    CpuLoadSamplerEnd();
    return 0;
}
