/*
 * Turns a Win32 notification-area call into a request to the machine's notification-area service.
 * The record is checked, copied into a platform::NotifyIcon and passed to the operation that
 * dwMessage selects, whose answer becomes the BOOL. The trace line is written last, for refused
 * calls too.
 */
#include "win32/Shell.h"

#include "Machine.h"
#include "services/NotificationArea.h"
#include "win32/Trace.h"

#include <cstring>

namespace {

// The hint as the shell reads it: up to the first zero byte, and never more than 63 characters.
std::string tipOf(const NOTIFYICONDATAA& data)
{
    // Only the first 63 bytes are searched. If none of them is zero the length is 63, so an
    // unterminated szTip is not read past its end.
    const void* end = std::memchr(data.szTip, 0, sizeof data.szTip - 1);
    const std::size_t length = end ? static_cast<const char*>(end) - data.szTip : sizeof data.szTip - 1;
    return std::string(data.szTip, length);
}

}  // namespace

BOOL Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData)
{
    BOOL result = FALSE;
    auto* area = platform::machine().notificationArea;
    // The null test comes first, so cbSize is read only from a record that exists.
    const bool valid = lpData && lpData->cbSize == sizeof(NOTIFYICONDATAA);
    if (area && valid) {
        platform::NotifyIcon icon;
        icon.window = lpData->hWnd;
        icon.id = lpData->uID;
        icon.flags = lpData->uFlags;
        icon.callbackMessage = lpData->uCallbackMessage;
        icon.icon = lpData->hIcon;
        icon.tip = tipOf(*lpData);
        switch (dwMessage) {
        case NIM_ADD:
            result = area->add(icon) ? TRUE : FALSE;
            break;
        case NIM_MODIFY:
            result = area->modify(icon) ? TRUE : FALSE;
            break;
        case NIM_DELETE:
            result = area->remove(icon) ? TRUE : FALSE;
            break;
        // An unknown message reaches no service call and leaves the result FALSE.
        default:
            break;
        }
    }
    if (platform::trace::enabled()) {
        using namespace platform::trace;
        std::string record = "NULL";
        if (lpData) {
            const std::string tip = valid ? tipOf(*lpData) : std::string();
            record = "{hWnd=" + ptr(static_cast<HWND>(lpData->hWnd)) + ", uID=" + dec(lpData->uID) +
                     ", uFlags=" + hex(lpData->uFlags) + ", uCallbackMessage=" + dec(lpData->uCallbackMessage) +
                     ", hIcon=" + ptr(static_cast<HICON>(lpData->hIcon)) + ", szTip=" + str(tip.c_str()) + "}";
        }
        line("Shell_NotifyIconA(" + dec(dwMessage) + ", " + record + ") = " + dec(result));
    }
    return result;
}
