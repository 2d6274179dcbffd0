// The regional settings of the Windows session.
#pragma once

namespace platform::bridge {

// The user's decimal separator: GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL), when it is
// one character of 7-bit ASCII; '.' otherwise (none, several, or one no narrow string could carry).
char decimalSeparator();

}  // namespace platform::bridge
