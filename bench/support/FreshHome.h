#pragma once

// A home of its own for the client a bench starts: no settings, no index,
// nothing of the person running the bench.

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace bench {

inline bool useFreshHome(const QTemporaryDir &home)
{
    if (!home.isValid())
        return false;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    return true;
}

} // namespace bench
