#include "bridge/Locale.h"

#include <windows.h>

namespace platform::bridge {

char decimalSeparator()
{
    wchar_t separator[4] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4) != 2)
        return '.';  // none, or more than one character
    return separator[0] < 0x80 ? static_cast<char>(separator[0]) : '.';
}

}  // namespace platform::bridge
