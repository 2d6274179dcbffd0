// The framework's clipboard object: one per application, reached through Clipboard().
#pragma once

namespace vcl {

class TClipboard {
public:
    // Empties the clipboard. Raises Exception("Cannot open clipboard") when the clipboard cannot be
    // opened (another program holds it open, or the machine has no clipboard).
    void Clear();
};

// The application's clipboard object, made on first use.
TClipboard* Clipboard();

}  // namespace vcl
