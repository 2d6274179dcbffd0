// Dialogs on Qt message boxes and the Qt file chooser.
#pragma once

#include "services/Dialogs.h"

#include <QMessageBox>

#include <memory>

namespace platform::host {

class HostDialogs : public Dialogs {
public:
    void showError(QWidget* owner, const std::string& title, const std::string& message) override;
    DialogButton confirm(QWidget* owner, const std::string& title, const std::string& message, DialogType type,
                         DialogButton defaultButton) override;
    std::optional<std::string> openFile(QWidget* owner, const std::string& title, const std::string& filter,
                                        const std::string& initial) override;
};

// The boxes as HostDialogs shows them, not yet shown (the offscreen platform shows none, so its tests
// look at them here): transient for `owner` and on top where the owner stays on top; without an owner,
// a box that raises and activates itself when shown.
std::unique_ptr<QMessageBox> makeErrorBox(QWidget* owner, const std::string& title, const std::string& message);
std::unique_ptr<QMessageBox> makeQuestionBox(QWidget* owner, const std::string& title, const std::string& message,
                                             DialogType type, DialogButton defaultButton);
// The answer of a question box's exec().
DialogButton answerOf(int result);

}  // namespace platform::host
