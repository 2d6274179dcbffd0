// The clipboard on Windows: emptied with the real calls.
#pragma once

#include "services/Clipboard.h"

namespace platform::host {

class WindowsClipboard : public Clipboard {
public:
    bool clear() override;
};

}  // namespace platform::host
