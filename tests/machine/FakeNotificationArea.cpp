/*
 * Keeps the icons in a map keyed by window and id, so one window can own several icons with
 * different ids. Add, modify and remove look the pair up there and log the caller's record with
 * the outcome, refused calls included. Mouse activity reads the held copy, so it reflects earlier
 * modifications.
 */
#include "FakeNotificationArea.h"

#include "win32/Shell.h"
#include "win32/Window.h"

#include <stdexcept>

namespace testing_machine {

bool FakeNotificationArea::add(const platform::NotifyIcon& icon)
{
    const auto key = std::make_pair(icon.window, icon.id);
    const bool result = !noArea && !m_icons.count(key);
    if (result)
        m_icons[key] = icon;
    messages.push_back({NIM_ADD, icon, result});
    return result;
}

bool FakeNotificationArea::modify(const platform::NotifyIcon& icon)
{
    auto it = m_icons.find(std::make_pair(icon.window, icon.id));
    const bool result = it != m_icons.end();
    if (result) {
        platform::NotifyIcon& held = it->second;
        // Only fields flagged in this call are copied; a tip-only change leaves the held icon and
        // callback message alone.
        if (icon.flags & NIF_MESSAGE)
            held.callbackMessage = icon.callbackMessage;
        if (icon.flags & NIF_ICON)
            held.icon = icon.icon;
        if (icon.flags & NIF_TIP)
            held.tip = icon.tip;
        // Flags accumulate, so the held record shows every field supplied since the add.
        held.flags |= icon.flags;
    }
    messages.push_back({NIM_MODIFY, icon, result});
    return result;
}

bool FakeNotificationArea::remove(const platform::NotifyIcon& icon)
{
    const bool result = m_icons.erase(std::make_pair(icon.window, icon.id)) > 0;
    messages.push_back({NIM_DELETE, icon, result});
    return result;
}

const platform::NotifyIcon* FakeNotificationArea::icon(HWND window, UINT id) const
{
    auto it = m_icons.find(std::make_pair(window, id));
    return it == m_icons.end() ? nullptr : &it->second;
}

void FakeNotificationArea::mouse(std::initializer_list<UINT> mouseMessages, HWND window, UINT id)
{
    const platform::NotifyIcon* target = nullptr;
    // Without a window the id is ignored, and zero or several held icons end in the exception.
    if (window)
        target = icon(window, id);
    else if (m_icons.size() == 1)
        target = &m_icons.begin()->second;
    if (!target)
        throw std::logic_error("no such icon in the notification area");
    // Copied: a handler may take the icon out of the area.
    const platform::NotifyIcon held = *target;
    for (UINT message : mouseMessages)
        SendMessageA(held.window, held.callbackMessage, held.id, static_cast<LPARAM>(message));
}

}  // namespace testing_machine
