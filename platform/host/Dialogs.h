// Dialogs on Qt message boxes and the Qt file chooser.
#pragma once

#include "services/Dialogs.h"

namespace platform::host {

class HostDialogs : public Dialogs {
public:
    void showError(const std::string& title, const std::string& message) override;
    DialogButton confirm(const std::string& title, const std::string& message, DialogType type,
                         DialogButton defaultButton) override;
    std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                        const std::string& initial) override;
};

}  // namespace platform::host
