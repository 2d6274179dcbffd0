// The desktop's clipboard: the recovery can empty it, so that a large copied item stops holding memory.
#pragma once

namespace platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Empties the clipboard. False when it cannot be opened (another program holds it, or the desktop
    // has no clipboard), in which case nothing changed.
    virtual bool clear() = 0;
};

}  // namespace platform
