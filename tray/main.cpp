// Pelmora, the tray monitor: one instance per user, started at log-on through the autostart entry.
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

    return RunProgram(argc, argv, [] {
        TForm1* Form1 = nullptr;
        vcl::Application->CreateForm(Form1);
        // The monitor's form is never shown, whether its start-up went through or not: an empty window
        // would be all the user saw of it.
        vcl::Application->ShowMainForm = false;
        // The start-up turns the timer on last. Without it (the error has been shown) nothing is left
        // to watch memory, and no icon to reach or close the program with.
        return Form1->Timer1->Enabled();
    });
}
