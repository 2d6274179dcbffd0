// Windows' message box.
#pragma once

#include <string>

namespace platform::bridge {

enum class BoxIcon { Warning, Error, Information, Question };
enum class BoxAnswer { Ok, Yes, No, Failed };

// MessageBoxA with OK (`yesNo` false) or Yes and No, task-modal and brought to the front, with the
// second button the default when `secondDefault`.
BoxAnswer messageBox(const std::string& title, const std::string& text, BoxIcon icon, bool yesNo,
                     bool secondDefault);

}  // namespace platform::bridge
