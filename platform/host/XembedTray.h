// Whether an XEmbed tray is up on an X display: asked by the tray monitor before it asks Qt, and by the
// log-on runner while it waits for the desktop's notification area.
#pragma once

struct xcb_connection_t;

namespace platform::host {

// True when the _NET_SYSTEM_TRAY_S<screen> selection of the display has an owner (the tray's manager
// window); false when it has none or the display cannot be asked.
bool xembedTrayPresent(xcb_connection_t* connection, int screen);

}  // namespace platform::host
