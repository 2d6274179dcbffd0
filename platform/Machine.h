// The machine that the Win32 and framework functions forward to: one pointer per service, chosen
// once at a program's entry (the host) or in a test's fixture (the test machine). Services that a
// machine lacks stay null, and the functions that need them fail as the platform would.
#pragma once

namespace platform {

class RegistryStore;
class DynamicRegistryRoot;
class ProfileFiles;
class MemoryInfo;
class Clock;
class SystemVersion;
class WindowList;
class Dialogs;
class VirtualMemory;
class Sound;
class Clipboard;
class NotificationArea;
class Power;
class ProcessStarter;
class Display;
class ProcessList;
class Win16;

struct Machine {
    RegistryStore* registry = nullptr;
    DynamicRegistryRoot* performanceData = nullptr;  // HKEY_PERFORMANCE_DATA
    DynamicRegistryRoot* dynData = nullptr;          // HKEY_DYN_DATA
    ProfileFiles* profiles = nullptr;
    MemoryInfo* memory = nullptr;
    Clock* clock = nullptr;
    SystemVersion* version = nullptr;
    WindowList* windows = nullptr;
    Dialogs* dialogs = nullptr;                      // services/Dialogs.h
    VirtualMemory* virtualMemory = nullptr;          // services/VirtualMemory.h
    Sound* sound = nullptr;                          // services/Sound.h
    Clipboard* clipboard = nullptr;                  // services/Clipboard.h
    NotificationArea* notificationArea = nullptr;    // services/NotificationArea.h
    Power* power = nullptr;                          // services/Power.h
    ProcessStarter* processes = nullptr;             // services/ProcessStarter.h
    Display* display = nullptr;                      // services/Display.h: cursor and metrics
    ProcessList* processList = nullptr;              // services/ProcessList.h: the process snapshot
    Win16* win16 = nullptr;                          // services/Win16.h: the 16-bit side (9x only)
};

// The installed machine. Before any install every service is null.
Machine& machine();
void installMachine(const Machine& m);

}  // namespace platform
