// The user's number format, from the regional settings of the Windows session.
#include "vcl/SysUtils.h"

#include <windows.h>

namespace vcl {

char DecimalSeparator()
{
    wchar_t separator[4] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4) != 2)
        return '.';  // none, or more than one character
    return separator[0] < 0x80 ? static_cast<char>(separator[0]) : '.';
}

}  // namespace vcl
