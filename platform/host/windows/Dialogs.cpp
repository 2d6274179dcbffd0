/*
 * Turns dialog requests into message boxes shown through the bridge: the dialog type picks the
 * icon, and the box's answer is turned back into a button. The owner widget goes unused in all
 * three calls.
 */
#include "host/windows/Dialogs.h"

#include "bridge/Dialogs.h"

namespace platform::host {

namespace {

bridge::BoxIcon iconOf(DialogType type)
{
    switch (type) {
    case DialogType::Warning: return bridge::BoxIcon::Warning;
    case DialogType::Error: return bridge::BoxIcon::Error;
    case DialogType::Information: return bridge::BoxIcon::Information;
    case DialogType::Confirmation: break;
    }
    // Confirmation leaves the switch to end up here, as would a value outside the enum, so every
    // path returns an icon.
    return bridge::BoxIcon::Question;
}

}  // namespace

void WindowsDialogs::showError(vcl::native::Widget*, const std::string& title, const std::string& message)
{
    bridge::messageBox(title, message, bridge::BoxIcon::Error, false, false);
}

// A box that could not be shown answers No, as Escape does: nothing is done without a Yes.
DialogButton WindowsDialogs::confirm(vcl::native::Widget*, const std::string& title, const std::string& message,
                                     DialogType type, DialogButton defaultButton)
{
    // The last argument is true only when the caller's default is No; any other default button
    // passes false.
    const bridge::BoxAnswer answer =
        bridge::messageBox(title, message, iconOf(type), true, defaultButton == DialogButton::No);
    return answer == bridge::BoxAnswer::Yes ? DialogButton::Yes : DialogButton::No;
}

std::optional<std::string> WindowsDialogs::openFile(vcl::native::Widget*, const std::string&, const std::string&,
                                                    const std::string&)
{
    return std::nullopt;
}

}  // namespace platform::host
