// A notification-area double: it records every message with its record, holds the icons as a shell
// does (refusing a second add and changes to an unknown icon), can play a desktop without a
// notification area, and sends mouse activity to an icon's window as the shell's callback messages.
#pragma once

#include "services/NotificationArea.h"

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace testing_machine {

class FakeNotificationArea : public platform::NotificationArea {
public:
    struct Message {
        DWORD message;  // NIM_ADD, NIM_MODIFY, NIM_DELETE
        platform::NotifyIcon icon;
        bool result;
    };
    std::vector<Message> messages;
    bool noArea = false;  // refuse every icon, as a desktop without a notification area

    bool add(const platform::NotifyIcon& icon) override;
    bool modify(const platform::NotifyIcon& icon) override;
    bool remove(const platform::NotifyIcon& icon) override;

    // The icon the area holds for (window, id), or nullptr.
    const platform::NotifyIcon* icon(HWND window, UINT id = 0) const;
    std::size_t iconCount() const { return m_icons.size(); }

    // Sends the icon's callback message with each mouse message (WM_LBUTTONDOWN, ...) in lParam to the
    // icon's window, at once and in order. With no window named, the one icon the area holds.
    void mouse(std::initializer_list<UINT> mouseMessages, HWND window = nullptr, UINT id = 0);

private:
    std::map<std::pair<HWND, UINT>, platform::NotifyIcon> m_icons;
};

}  // namespace testing_machine
