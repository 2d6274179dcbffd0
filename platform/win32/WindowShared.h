// The window table that the two forms of Window.cpp (the Qt event loop on Linux, real hidden windows on
// Windows) share, and the two things each form does its own way: posting and raising.
#pragma once

#include "win32/Window.h"

#include <cstdint>
#include <map>
#include <string>

namespace platform::windowtable {

struct WindowEntry {
    std::string className;
    std::string caption;
    platform::WindowProc proc;
    platform::WindowHooks hooks;
    bool visible = false;
    void* native = nullptr;  // the system's window behind ours, where there is one
};

struct WindowTable {
    std::map<std::uintptr_t, WindowEntry> windows;
    std::uintptr_t lastHandle = 0;
    HWND foreground = nullptr;
};

WindowTable& table();
inline std::uintptr_t key(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }
WindowEntry* find(HWND window);

// Queues the message for the window's handler; false when it cannot be queued.
bool post(HWND window, WindowEntry& entry, UINT msg, WPARAM wParam, LPARAM lParam);
// What bringing the window to the foreground does beyond our own state and the window's hook.
void raise(WindowEntry& entry);

}  // namespace platform::windowtable
