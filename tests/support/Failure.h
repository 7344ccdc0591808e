#pragma once

#include <QString>

namespace TestSupport {

// Stores text in *error when the caller asked for it; returns false, so a
// failing step reads "return fail(error, ...)".
inline bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace TestSupport
