/*
 * Turns the framework's message box and file chooser into calls on the machine's dialog service.
 * Each call looks the service up afresh and, when there is none, answers as a cancel would. Once a
 * service is found, Application is dereferenced for the owner window, so it must be set by then.
 */
#include "vcl/Dialogs.h"

#include "Machine.h"
#include "Prefix.h"
#include "services/Dialogs.h"
#include "vcl/Forms.h"

#include <algorithm>

namespace vcl {

int MessageDlg(const std::string& msg, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons, int helpCtx)
{
    return MessageDlg(msg, type, buttons, helpCtx, mbYes);
}

int MessageDlg(const std::string& msg, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons, int,
               TMsgDlgBtn defaultButton)
{
    auto* dialogs = platform::machine().dialogs;
    if (!dialogs)
        return mrCancel;
    // Indexed by the enum's value, as kinds is below, so both must keep TMsgDlgType's order:
    // mtConfirmation is 3 and picks "Confirm".
    static const char* const titles[] = {"Warning", "Error", "Information", "Confirm", ""};
    const std::string title = titles[type];
    auto has = [&](TMsgDlgBtn b) { return std::find(buttons.begin(), buttons.end(), b) != buttons.end(); };
    if (has(mbYes) && has(mbNo)) {
        static const platform::DialogType kinds[] = {
            platform::DialogType::Warning, platform::DialogType::Error, platform::DialogType::Information,
            platform::DialogType::Confirmation, platform::DialogType::Information};
        // Any default but mbNo, even mbOK, counts as Yes.
        const auto byDefault = defaultButton == mbNo ? platform::DialogButton::No : platform::DialogButton::Yes;
        return dialogs->confirm(Application->DialogOwner(), title, msg, kinds[type], byDefault) ==
                       platform::DialogButton::Yes
                   ? mrYes
                   : mrNo;
    }
    dialogs->showError(Application->DialogOwner(), title, msg);
    return mrOk;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TOpenDialog::Execute()
{
    auto* dialogs = platform::machine().dialogs;
    if (!dialogs)
        return false;
    // The chooser works on the host's paths; the program sees Windows ones.
    const platform::Prefix& prefix = platform::currentPrefix();
    // Stays empty when FileName is empty or has no host path.
    std::string initial;
    if (!FileName.empty())
        if (auto host = prefix.toHostPath(FileName))
            initial = host->string();
    const auto chosen = dialogs->openFile(Application->DialogOwner(), Title, Filter, initial);
    if (!chosen || chosen->empty())
        return false;
    // Converted back to Windows form because the next Execute passes it through toHostPath again.
    FileName = prefix.toWindowsPath(*chosen);
    return true;
}

} // namespace vcl
