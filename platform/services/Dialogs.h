// Modal dialogs: the error box, the confirmation box and the file-open chooser.
#pragma once

#include "vcl/Native.h"

#include <optional>
#include <string>

namespace platform {

enum class DialogType { Warning, Error, Information, Confirmation };
enum class DialogButton { Yes, No, Ok, Cancel };

// Every dialog is made for an owner, the window it belongs to: it stacks above that window (above one
// that stays on top, too) for as long as it is open. A dialog without an owner (a program with no
// window shown) comes to the front by itself.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The application's standard error box: `message` with an OK button; returns when dismissed.
    virtual void showError(vcl::native::Widget* owner, const std::string& title, const std::string& message) = 0;
    // A message box with Yes and No (`defaultButton` takes Return; Escape answers No); the answer.
    virtual DialogButton confirm(vcl::native::Widget* owner, const std::string& title, const std::string& message,
                                 DialogType type, DialogButton defaultButton) = 0;
    // The file-open chooser with one filter entry in the framework's form
    // ("Microsoft Waveform Audio (*.WAV)|*.wav"), starting at `initial` (a host path); the chosen
    // host path, or nothing when cancelled.
    virtual std::optional<std::string> openFile(vcl::native::Widget* owner, const std::string& title,
                                                const std::string& filter, const std::string& initial) = 0;
};

}  // namespace platform
