// ShellExecuteA on the freedesktop opener, started through the machine's process starter.
#include "win32/ShellExecute.h"

#include "Machine.h"
#include "Prefix.h"
#include "services/ProcessStarter.h"
#include "win32/Trace.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>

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

// The scheme of an address, in lower case.
std::string schemeOf(std::string_view address)
{
    std::string scheme(address.substr(0, address.find(':')));
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The document a "file:" address names: "file:///home/me/a%20b.txt", "file://localhost/home/me/x",
// "file:/home/me/x", or with a drive, "file:///C:/notes/x.txt". Nothing for another machine's file, a
// relative path, a broken or NUL escape; the query and fragment are no part of the file's name.
std::optional<fs::path> fileOf(std::string_view address)
{
    std::string_view rest = address.substr(address.find(':') + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return std::nullopt;
        const std::string host = schemeOf(std::string(rest.substr(0, slash)) + ":");
        if (!host.empty() && host != "localhost")
            return std::nullopt;
        rest.remove_prefix(slash);
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        const int high = i + 2 < rest.size() ? hexDigit(rest[i + 1]) : -1;
        const int low = high >= 0 ? hexDigit(rest[i + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    // "/C:/notes/x.txt": a path in Windows form, on one of the machine's drives.
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':')
        return platform::currentPrefix().toHostPath(path.substr(1));
    return fs::path(path);
}

bool isProgram(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec) && platform::mayRun(path);
}

// A document for the opener: its host path as the kernel resolves it (every link followed, every ".."
// taken after the link before it, as the kernel walks a path), or the refusal (no such document; a
// program, which is started, not opened). The path checked is the path handed on: "dir/link/../x"
// names the x beside the link's target, and a text-only "dir/x" could be another file, a program.
UINT documentArgument(const std::optional<fs::path>& host, std::string& argument)
{
    std::error_code ec;
    if (!host)
        return ERROR_FILE_NOT_FOUND;
    const fs::path resolved = fs::canonical(*host, ec);
    if (ec || resolved.empty() || resolved.string().front() != '/')
        return ERROR_FILE_NOT_FOUND;
    if (isProgram(resolved))
        return SE_ERR_NOASSOC;
    argument = resolved.string();
    return 0;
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
        // Only the schemes the system's own links use: another scheme may name a handler that runs
        // things (a terminal, a package installer, a remote share).
        const std::string scheme = schemeOf(file);
        if (scheme == "file") {
            // A file link is a document like any other, and a program is refused as one.
            if (const UINT refused = documentArgument(fileOf(file), argument))
                return refused;
        } else if (scheme == "http" || scheme == "https" || scheme == "mailto") {
            argument = file;
        } else {
            return SE_ERR_NOASSOC;
        }
    } else if (const UINT refused = documentArgument(platform::currentPrefix().toHostPath(file), argument)) {
        return refused;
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
