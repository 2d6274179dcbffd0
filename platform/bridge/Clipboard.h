// The desktop's clipboard.
#pragma once

namespace platform::bridge {

// OpenClipboard, EmptyClipboard, CloseClipboard: false when the clipboard cannot be opened or emptied.
bool emptyClipboard();

}  // namespace platform::bridge
