/*
 * Passes the request to empty the clipboard on to the bridge and returns its answer.
 */
#include "host/windows/Clipboard.h"

#include "bridge/Clipboard.h"

namespace platform::host {

bool WindowsClipboard::clear() { return bridge::emptyClipboard(); }

}  // namespace platform::host
