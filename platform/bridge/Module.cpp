/*
 * Answers questions about the running process and changes its current folder. The functions share
 * no state and can be called in any order.
 */
#include <windows.h>

#include "bridge/Module.h"

#include <string>

namespace platform::bridge {

std::filesystem::path programFile()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // A path that fits returns its length without the ending null, so a result equal to the
        // buffer's size means it was cut off; the buffer then doubles, from 260 to 520 and so on.
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool enterFolder(const std::filesystem::path& folder) { return SetCurrentDirectoryW(folder.c_str()) != 0; }

bool hasVisibleDesktop()
{
    USEROBJECTFLAGS flags{};
    const HWINSTA station = GetProcessWindowStation();
    if (!station || !GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, nullptr))
        return false;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

bool hasStandardError()
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // A handle alone does not prove there is a stream behind it, so GetFileType has to recognise
    // it too.
    return error && error != INVALID_HANDLE_VALUE && GetFileType(error) != FILE_TYPE_UNKNOWN;
}

}  // namespace platform::bridge
