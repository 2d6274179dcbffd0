// TXWinReboot: the component that logs the user off, restarts or shuts down the machine, or suspends or
// hibernates it. It asks nothing and shows nothing; its callers confirm with the user first.
#pragma once

#include "vcl/Classes.h"

#include <cstdint>

enum TRebootOperation : std::uint8_t { roLogOff, roReboot, roShutDown, roSuspend, roHibernate };

class TXWinReboot : public vcl::TComponent {
public:
    explicit TXWinReboot(vcl::TComponent* AOwner);

    // Carries out Operation with the two flags below; true when the system accepted the request.
    //   roLogOff, roReboot, roShutDown   ExitWindowsEx(0 / 2 / 1, or EWX_POWEROFF, or EWX_FORCE, 0)
    //   roSuspend, roHibernate           SetSystemPowerState(roSuspend, ForceTerminateProcesses)
    // The shutdown privilege is enabled for the request and disabled again after it, whatever came of
    // either step.
    bool Execute();

    // Published; read and written directly.
    TRebootOperation Operation;
    bool PowerOff;                 // ExitWindowsEx only: switch the power off after shutting down
    bool ForceTerminateProcesses;  // end programs without asking them

protected:
    // Enables or disables the process's shutdown privilege; true when the token accepted the change.
    bool AdjustShutdownPrivilege(bool Enable);
};
