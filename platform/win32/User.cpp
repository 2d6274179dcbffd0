// user32: finding a top-level window by class and caption.
#include "win32/User.h"

#include "Machine.h"
#include "services/WindowList.h"
#include "win32/Trace.h"

#include <string_view>

HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName)
{
    HWND result = nullptr;
    if (platform::WindowList* windows = platform::machine().windows) {
        // A null name reaches the list as a view without data, which matches any.
        const std::string_view className = lpClassName ? std::string_view(lpClassName) : std::string_view();
        const std::string_view caption = lpWindowName ? std::string_view(lpWindowName) : std::string_view();
        result = windows->find(className, caption);
    }
    if (platform::trace::enabled()) {
        using namespace platform::trace;
        line("FindWindowA(" + str(lpClassName) + ", " + str(lpWindowName) + ") = " + ptr(result));
    }
    return result;
}
