/*
 * Formats a moment for display in local time; an invalid one gives an empty string.
 */
#include "DateText.h"

#include <QDateTime>
#include <QLocale>

namespace QuorvelCommon::DateText {

QString dateTime(const QDateTime &moment)
{
    if (!moment.isValid())
        return QString();
    return QLocale().toString(moment.toLocalTime(), QLocale::ShortFormat);
}

} // namespace QuorvelCommon::DateText
