/*
 * Divides by 1000 until the number fits its unit, then lets the translation and the locale write
 * it.
 */
#include "FileSizeText.h"

#include <QCoreApplication>
#include <QLocale>

namespace QuorvelCommon::FileSizeText {

QString text(qint64 bytes)
{
    if (bytes < 0)
        return QString();
    // The cast to int loses nothing below 1000.
    if (bytes < 1000)
        return QCoreApplication::translate("FileSizeText", "%n байт", nullptr, int(bytes));
    const char *const units[]
        = {QT_TRANSLATE_NOOP("FileSizeText", "%1 кБ"), QT_TRANSLATE_NOOP("FileSizeText", "%1 МБ"),
           QT_TRANSLATE_NOOP("FileSizeText", "%1 ГБ"), QT_TRANSLATE_NOOP("FileSizeText", "%1 ТБ")};
    double value = double(bytes) / 1000.0;
    int unit = 0;
    // 999,95 kB would read "1000,0 кБ": it is written as the next unit.
    while (value >= 999.95 && unit + 1 < int(std::size(units))) {
        // 999950 bytes start as 999.95 and become 0.99995, written as 1,0 МБ; past the last unit
        // the number just grows.
        value /= 1000.0;
        ++unit;
    }
    return QCoreApplication::translate("FileSizeText", units[unit]).arg(QLocale().toString(value, 'f', 1));
}

} // namespace QuorvelCommon::FileSizeText
