#pragma once

// What the program sets before its application object, so that a bench pays
// the costs a user's session pays and no others.

#include <QByteArray>
#include <QtGlobal>

namespace bench {

// Without TZ, glibc reads the zone file again on every local-time
// conversion (several times the cost of filling a large contact list).
inline void setTimeZoneLikeTheProgram()
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
}

} // namespace bench
