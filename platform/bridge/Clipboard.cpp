/*
 * Empties the desktop's clipboard, closing it again even when EmptyClipboard fails, so that other
 * programs can open it.
 */
#include <windows.h>

#include "bridge/Clipboard.h"

namespace platform::bridge {

bool emptyClipboard()
{
    if (!OpenClipboard(nullptr))
        return false;
    const bool emptied = EmptyClipboard() != 0;
    CloseClipboard();
    return emptied;
}

}  // namespace platform::bridge
