// The user's number format, as Qt reads it from the locale of the session.
#include "vcl/SysUtils.h"

#include <QLocale>

namespace vcl {

char DecimalSeparator()
{
    const QChar separator = QLocale::system().decimalPoint().front();
    return separator.unicode() < 0x80 ? separator.toLatin1() : '.';
}

}  // namespace vcl
