// The user's number format, from the regional settings of the Windows session.
#include "vcl/SysUtils.h"

#include "bridge/Locale.h"

namespace vcl {

char DecimalSeparator()
{
    return platform::bridge::decimalSeparator();
}

}  // namespace vcl
