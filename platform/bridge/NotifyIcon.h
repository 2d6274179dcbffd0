// The shell's notification area (Shell_NotifyIconA with the system's own record). Standard types only.
#pragma once

#include <cstdint>
#include <string>

namespace platform::bridge {

enum class NotifyAction { Add, Modify, Delete };

struct NotifyIconRecord {
    void* window = nullptr;  // the real window that receives the callback messages
    std::uint32_t id = 0;
    std::uint32_t flags = 0;  // NIF_MESSAGE 0x1, NIF_ICON 0x2, NIF_TIP 0x4
    std::uint32_t callbackMessage = 0;
    void* icon = nullptr;     // a real icon
    std::string tip;          // at most 127 characters reach the shell
};

// The shell's answer.
bool notifyIcon(NotifyAction action, const NotifyIconRecord& record);

}  // namespace platform::bridge
