// The application object's error reports and the form's showing and closing, the same in every backend:
// the backends (qt/Forms.cpp, win32/Forms.cpp) run the message loop and show the windows.
#include "vcl/Forms.h"

#include "Machine.h"
#include "services/Dialogs.h"
#include "services/NotificationArea.h"

#include <cstdio>
#include <stdexcept>

namespace vcl {

void TApplication::AnswerNotificationArea()
{
    if (auto* area = platform::machine().notificationArea)
        area->answerPanels();
}

void TApplication::ShowException(const std::exception& e)
{
    if (auto* dialogs = platform::machine().dialogs)
        dialogs->showError(DialogOwner(), Title, e.what());
    else
        std::fprintf(stderr, "%s: %s\n", Title.c_str(), e.what());
}

void TApplication::HandleException(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        ShowException(ex);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
}

void TForm::SetVisible(bool visible)
{
    if (visible)
        Show();
    else
        Hide();
}

void TForm::Close()
{
    Hide();
    if (Application->MainForm == this)
        Application->Terminate();
}

}  // namespace vcl
