#include "vcl/Clipbrd.h"

#include "Machine.h"
#include "services/Clipboard.h"
#include "vcl/SysUtils.h"
#include "win32/Trace.h"

namespace vcl {

void TClipboard::Clear()
{
    auto* clipboard = platform::machine().clipboard;
    const bool cleared = clipboard && clipboard->clear();
    // On Windows this is OpenClipboard, EmptyClipboard, CloseClipboard; the trace shows the step that
    // decided the outcome.
    if (platform::trace::enabled())
        platform::trace::line(cleared ? "EmptyClipboard() = 1" : "OpenClipboard(NULL) = 0");
    if (!cleared)
        throw Exception("Cannot open clipboard");
}

TClipboard* Clipboard()
{
    static TClipboard clipboard;
    return &clipboard;
}

}  // namespace vcl
