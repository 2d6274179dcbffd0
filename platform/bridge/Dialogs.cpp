/*
 * Shows Windows' message box: the request is folded into one style value, and the id of the button
 * pressed comes back as a BoxAnswer.
 */
#include <windows.h>

#include "bridge/Dialogs.h"

namespace platform::bridge {

BoxAnswer messageBox(const std::string& title, const std::string& text, BoxIcon icon, bool yesNo,
                     bool secondDefault)
{
    UINT style = MB_TASKMODAL | MB_SETFOREGROUND | (yesNo ? MB_YESNO : MB_OK);
    switch (icon) {
    case BoxIcon::Warning: style |= MB_ICONWARNING; break;
    case BoxIcon::Error: style |= MB_ICONERROR; break;
    case BoxIcon::Information: style |= MB_ICONINFORMATION; break;
    case BoxIcon::Question: style |= MB_ICONQUESTION; break;
    }
    // With Yes and No this makes No the default, so a stray Enter does not confirm.
    if (secondDefault)
        style |= MB_DEFBUTTON2;
    switch (MessageBoxA(nullptr, text.c_str(), title.c_str(), style)) {
    case IDOK: return BoxAnswer::Ok;
    case IDYES: return BoxAnswer::Yes;
    case IDNO: return BoxAnswer::No;
    // MessageBoxA returns 0 when the box could not be shown.
    default: return BoxAnswer::Failed;
    }
}

}  // namespace platform::bridge
