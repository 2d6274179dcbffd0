// The clipboard on Qt: both the clipboard proper and, where the desktop has one, the selection.
#pragma once

#include "services/Clipboard.h"

namespace platform::host {

class HostClipboard : public Clipboard {
public:
    // False when there is no Qt application (and so no connection to the desktop's clipboard).
    bool clear() override;
};

}  // namespace platform::host
