/*
 * Copies a NotifyIconRecord into the shell's own structure and sends it as an add, modify or
 * delete request.
 */
#include "bridge/NotifyIcon.h"

#include <windows.h>

#include <algorithm>

#include <shellapi.h>

#include <cstring>

namespace platform::bridge {

bool notifyIcon(NotifyAction action, const NotifyIconRecord& record)
{
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = static_cast<HWND>(record.window);
    data.uID = record.id;
    data.uFlags = record.flags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
    data.uCallbackMessage = record.callbackMessage;
    data.hIcon = static_cast<HICON>(record.icon);
    // The structure starts zeroed and one byte is held back, so the tip ends in a null whatever
    // its length: 200 characters are cut to 127.
    const std::size_t length = std::min(record.tip.size(), sizeof data.szTip - 1);
    std::memcpy(data.szTip, record.tip.data(), length);
    const DWORD message = action == NotifyAction::Add ? NIM_ADD : action == NotifyAction::Modify ? NIM_MODIFY : NIM_DELETE;
    return Shell_NotifyIconA(message, &data) != FALSE;
}

}  // namespace platform::bridge
