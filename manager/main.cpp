// Manager, the settings window: one instance per user.
#include "common/ProgramStart.h"
#include "manager/Unit1.h"
#include "vcl/Forms.h"

int main(int argc, char** argv)
{
    // Declared in main so that it outlives the form and everything RunProgram does.
    platform::host::HostMachine host;
    // A value here ends the program with that exit code before any form is created; an empty
    // result goes on.
    if (auto exitCode = StartProgram(host, argc, argv, "Manager", "Pelmora Manager",
                                     "The settings window of the tray monitor Pelmora."))
        return *exitCode;

    return RunProgram(argc, argv, [] {
        TForm1* Form1 = nullptr;
        vcl::Application->CreateForm(Form1);
        return true;
    });
}
