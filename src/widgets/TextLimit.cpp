/*
 * Shortens text by UTF-16 units, keeping surrogate pairs whole.
 */
#include "TextLimit.h"

namespace TextLimit {

QString truncated(const QString &text, int maxLength)
{
    if (maxLength <= 0)
        return QString();
    if (text.size() <= maxLength)
        return text;
    int length = maxLength;
    // Both indexes are valid: here maxLength is at least 1 and below text.size().
    if (text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        --length;
    return text.left(length);
}

} // namespace TextLimit
