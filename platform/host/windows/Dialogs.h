// Dialogs on Windows: Windows' message box. The file chooser is not there yet: it answers as a
// cancelled one.
#pragma once

#include "services/Dialogs.h"

namespace platform::host {

// The boxes are task-modal and come to the front by themselves: they stop the program's own windows
// whoever owns them.
class WindowsDialogs : public Dialogs {
public:
    void showError(vcl::native::Widget* owner, const std::string& title, const std::string& message) override;
    DialogButton confirm(vcl::native::Widget* owner, const std::string& title, const std::string& message,
                         DialogType type, DialogButton defaultButton) override;
    std::optional<std::string> openFile(vcl::native::Widget* owner, const std::string& title,
                                        const std::string& filter, const std::string& initial) override;
};

}  // namespace platform::host
