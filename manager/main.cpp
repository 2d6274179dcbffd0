// Manager, the settings window: one instance per user.
#include "common/CpuLoadSampler.h"
#include "host/HostMachine.h"
#include "manager/Unit1.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win32/User.h"

#include <QApplication>

int main(int argc, char** argv)
{
    platform::host::chooseQtPlatform();
    vcl::Application->Title = "Manager";
    platform::host::HostMachine host;
    std::string error;
    if (!host.start(error)) {
        QApplication app(argc, argv);
        vcl::Application->ShowException(vcl::Exception(error));
        return 1;
    }
    // A running copy owns a window of this class and caption: leave it be, silently and without
    // bringing it forward.
    if (FindWindowA("TForm1", "Pelmora Manager"))
        return 0;

    CpuLoadSamplerStart();
    vcl::Application->Initialize(argc, argv);
    TForm1* Form1 = nullptr;
    vcl::Application->CreateForm(Form1);
    vcl::Application->Run();
    CpuLoadSamplerEnd();
    return 0;
}
