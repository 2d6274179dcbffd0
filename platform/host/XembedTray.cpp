#include "host/XembedTray.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace platform::host {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name, bool onlyIfExists)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

}  // namespace

std::uint32_t xembedTraySelection(xcb_connection_t* connection, int screen)
{
    if (!connection)
        return XCB_ATOM_NONE;
    return atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screen), false);
}

std::uint32_t xembedTrayOwner(xcb_connection_t* connection, int screen)
{
    if (!connection)
        return XCB_WINDOW_NONE;
    // Only if it exists: a display that never had a tray has no such atom, and asking makes none.
    const xcb_atom_t selection = atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screen), true);
    if (selection == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t window = owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    std::free(owner);
    return window;
}

bool xembedTrayPresent(xcb_connection_t* connection, int screen)
{
    return xembedTrayOwner(connection, screen) != XCB_WINDOW_NONE;
}

void requestXembedDock(xcb_connection_t* connection, std::uint32_t tray, std::uint32_t window, int side)
{
    if (!connection || tray == XCB_WINDOW_NONE || window == XCB_WINDOW_NONE)
        return;
    // WM_NORMAL_HINTS with its least size (PMinSize), which is what a tray sizes the icon's place by: in
    // place before the request, as the tray reads it as soon as it takes the window in.
    constexpr std::uint32_t minSizeGiven = 1u << 4;
    std::uint32_t hints[18] = {};
    hints[0] = minSizeGiven;
    hints[5] = hints[6] = static_cast<std::uint32_t>(side);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, 18, hints);
    const xcb_atom_t info = atom(connection, "_XEMBED_INFO", false);
    constexpr std::uint32_t version = 0, mapped = 1;
    const std::uint32_t flags[] = {version, mapped};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, info, info, 32, 2, flags);

    constexpr std::uint32_t requestDock = 0;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = tray;
    message.type = atom(connection, "_NET_SYSTEM_TRAY_OPCODE", false);
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = requestDock;
    message.data.data32[2] = window;
    xcb_send_event(connection, 0, tray, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

}  // namespace platform::host
