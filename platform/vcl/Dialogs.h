// The framework's message box and file-open chooser, through the machine's Dialogs service.
#pragma once

#include "vcl/Classes.h"

#include <initializer_list>
#include <string>

namespace vcl {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };

// The framework's modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

// A modal box titled after its type ("Confirm" for a confirmation). With Yes and No among the buttons
// it asks (Yes takes Return, Escape answers No) and gives mrYes or mrNo; otherwise it shows the text
// with OK and gives mrOk. mrCancel when the machine has no dialogs.
int MessageDlg(const std::string& msg, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons, int helpCtx);
// The same with the button that takes Return (and the focus) named: mbNo makes a question that a
// stray Return answers No.
int MessageDlg(const std::string& msg, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons, int helpCtx,
               TMsgDlgBtn defaultButton);

// The modal file-open chooser. Filter is "description|pattern" (one entry); FileName holds the chosen
// file's full path in Windows form after a successful Execute and is where the next one starts.
class TOpenDialog : public TComponent {
  public:
    explicit TOpenDialog(TComponent* AOwner);

    std::string Filter;
    std::string FileName;
    std::string Title; // empty: the chooser's own

    // True when a file was chosen; false when the user cancelled (FileName is then left as it was).
    bool Execute();
};

} // namespace vcl
