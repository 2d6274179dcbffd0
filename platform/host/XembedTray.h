// Whether an XEmbed tray is up on an X display: asked by the tray monitor before it asks Qt, and by the
// log-on runner while it waits for the desktop's notification area. Also the two requests an icon
// window of our own makes of such a tray.
#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace platform::host {

// The tray's manager window: the owner of the display's _NET_SYSTEM_TRAY_S<screen> selection, or 0
// when it has none or the display cannot be asked.
std::uint32_t xembedTrayOwner(xcb_connection_t* connection, int screen);
// True when the selection has an owner.
bool xembedTrayPresent(xcb_connection_t* connection, int screen);

// Marks `window` as an XEmbed client the tray maps once it has taken it in (_XEMBED_INFO, version 0,
// XEMBED_MAPPED) that asks for at least `side` pixels square, and asks the tray whose manager window is
// `tray` to dock it (SYSTEM_TRAY_REQUEST_DOCK). Nothing is waited for: the tray reparents and sizes the
// window when it gets to it.
void requestXembedDock(xcb_connection_t* connection, std::uint32_t tray, std::uint32_t window, int side);

// The atom of the tray selection's name on `screen`, as a MANAGER message on the root window carries it.
std::uint32_t xembedTraySelection(xcb_connection_t* connection, int screen);

}  // namespace platform::host
