// ShellExecuteA on the freedesktop opener, started through the machine's process starter.
#include "win32/ShellExecute.h"

#include "Machine.h"
#include "Prefix.h"
#include "services/ProcessStarter.h"
#include "win32/Trace.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <strings.h>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

namespace trace = platform::trace;

bool isAddress(std::string_view target)
{
    const auto colon = target.find(':');
    if (colon == std::string_view::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(target[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(target[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool isProgram(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

// The opener from PATH. An empty or relative entry would look in the current folder, where anyone
// who can write there could plant an "xdg-open" of their own.
fs::path findOpener()
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (true) {
        const auto colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        if (!entry.empty() && entry.front() == '/') {
            const fs::path candidate = fs::path(entry) / "xdg-open";
            if (isProgram(candidate))
                return candidate;
        }
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

UINT open(const char* verb, const char* file)
{
    if (verb && strcasecmp(verb, "open") != 0)
        return SE_ERR_NOASSOC;
    if (!file || !*file)
        return ERROR_FILE_NOT_FOUND;
    std::string argument;
    if (isAddress(file)) {
        argument = file;
    } else {
        const auto host = platform::currentPrefix().toHostPath(file);
        std::error_code ec;
        if (!host || !fs::exists(*host, ec))
            return ERROR_FILE_NOT_FOUND;
        if (isProgram(*host))
            return SE_ERR_NOASSOC;
        argument = fs::absolute(*host, ec).lexically_normal().string();
        if (argument.empty() || argument.front() != '/')
            return ERROR_FILE_NOT_FOUND;
    }
    auto* starter = platform::machine().processes;
    const fs::path opener = findOpener();
    if (!starter || opener.empty())
        return SE_ERR_NOASSOC;
    return starter->start(opener, {argument}, {}) ? 42 : ERROR_FILE_NOT_FOUND;
}

}  // namespace

HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                        int nShowCmd)
{
    const UINT code = open(lpOperation, lpFile);
    const HINSTANCE result = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(code));
    if (trace::enabled())
        trace::line("ShellExecuteA(" + trace::ptr(hwnd) + ", " + trace::str(lpOperation) + ", " +
                    trace::str(lpFile) + ", " + trace::str(lpParameters) + ", " + trace::str(lpDirectory) + ", " +
                    trace::dec(nShowCmd) + ") = " + trace::hex(code));
    return result;
}
