/*
 * Carries a program from entry to exit code: StartProgram decides whether this process goes on,
 * and RunProgram then brackets the message loop with the processor statistics.
 */
#include "common/ProgramStart.h"

#include "common/CpuLoadSampler.h"
#include "host/CommandLine.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win32/User.h"

std::optional<int> StartProgram(platform::host::HostMachine& host, int& argc, char** argv, const char* title,
                                const char* caption, const char* summary)
{
    if (auto code = platform::host::takeNoArguments(argc, argv, title, summary))
        return code;
    platform::host::enterProgram(title);
    vcl::Application->Title = title;
    std::string error;
    if (!host.start(error)) {
        platform::host::reportStartFailure(argc, argv, title, error);
        return 1;
    }
    // Another copy is left be, silently and without bringing it forward.
    if (FindWindowA("TForm1", caption))
        return 0;
    return std::nullopt;
}

int RunProgram(int& argc, char** argv, const std::function<bool()>& createForms)
{
    // Comes before createForms because the start resets the sampler's state, which would discard
    // samples a form had already taken.
    CpuLoadSamplerStart();
    vcl::Application->Initialize(argc, argv);
    const bool started = createForms();
    // Terminate is requested instead of returning here, so a failed start still passes through Run
    // and reaches CpuLoadSamplerEnd.
    if (!started)
        vcl::Application->Terminate();
    vcl::Application->Run();
    CpuLoadSamplerEnd();
    return started ? 0 : 1;
}
