// The real machine on Linux: opens the prefix and the settings store, makes the host services and
// installs them as the program's machine. One per program, made at its entry. Sound is left to the
// program that plays it (host/Sound.h): the Manager never does, and so never loads the sound libraries.
#pragma once

#include "Machine.h"
#include "Prefix.h"

#include <filesystem>
#include <memory>
#include <string>

namespace platform::host {

// Without a display (no DISPLAY or WAYLAND_DISPLAY) Qt is pointed at its offscreen platform, so the
// programs run headless. Call before the QApplication is made.
void chooseQtPlatform();

// Makes the folder of the running program's file its current directory, as a Windows shortcut's
// "Start in" does, so that whatever the program records as its current directory is its install
// folder however it was started (a menu, a launcher in bin/, a log-on entry). Left as it was when the
// file cannot be found.
void enterProgramFolder();

// Whether the programs can use the settings store `store` (registry.db): each of it, its -wal and its -shm
// file that exists must be readable and writable by this user, and writable by someone (a file nobody
// may write is read-only to root as well). False with a message for the user that names the file, its
// owner and mode, and how to start afresh or keep the settings. Looked at before SQLite opens the store,
// which would otherwise open a read-only store and fail at the first write.
bool storeIsUsable(const std::filesystem::path& store, std::string& error);

// The process's first steps as the program `name`, before the machine starts: its own folder becomes
// the current directory (enterProgramFolder), the toolkit's platform is chosen (chooseQtPlatform), and
// the program is named as its file, not as the link it was started through: the window class
// ("Manager", not "pelmora-manager") is then the one the menu entries' StartupWMClass names.
void enterProgram(const char* name);

// Says why the program could not start, when the machine that would show it is not there: on standard
// error, and, for a user who started the program from the desktop and would otherwise see nothing
// happen, in an error box of its own whenever there is a screen to show it on.
void reportStartFailure(int& argc, char** argv, const std::string& title, const std::string& error);

class HostMachine {
public:
    HostMachine();
    ~HostMachine();  // uninstalls the services it installed

    // Makes the prefix (provisioning a fresh one) and opens the settings store, then installs the
    // services. False with a message for the user when the prefix cannot be made or the store is
    // damaged or cannot be read and written (storeIsUsable); nothing is installed then, and no file is
    // changed. Every refusal of the store names its file and says how to start afresh.
    bool start(std::string& error);

private:
    struct Services;
    std::unique_ptr<Services> m_services;
};

}  // namespace platform::host
