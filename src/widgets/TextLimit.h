#pragma once

#include <QString>

namespace TextLimit {

// The first `maxLength` UTF-16 units of `text`, one fewer when the cut would
// leave the first half of a surrogate pair behind.
QString truncated(const QString &text, int maxLength);

} // namespace TextLimit
