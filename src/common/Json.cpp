/*
 * Converts JSON scalars by switching on the value's type, with a neutral result for types that
 * have no case. Ids, versions and counts take a stricter path: wholeFromJson yields a whole number
 * or nothing, and each reader then applies its own range. The readers of text wrap it in a JSON
 * string and use that same path, so both spellings obey one rule.
 */
#include "Json.h"

#include "WholeNumber.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>
#include <optional>

namespace QuorvelCommon::Json {

using QuorvelCommon::wholeNumber;

namespace {

// Seconds whose millisecond count still fits in a qint64.
constexpr qint64 kMaxEpochSeconds = std::numeric_limits<qint64>::max() / 1000;

QByteArray indented(const QJsonValue &value)
{
    // A value that is not an object would give an empty one here; callers pass objects only.
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
}

QDateTime fromEpochSeconds(qint64 seconds)
{
    // Checked before the multiplication by 1000, which would otherwise overflow; such a time gives
    // an invalid QDateTime.
    if (seconds > kMaxEpochSeconds || seconds < -kMaxEpochSeconds)
        return {};
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000);
}

} // namespace

int toInt(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: {
        bool ok = false;
        // Looser than plainDecimal: a sign or a leading zero is accepted, so "-07" gives -7 here
        // but is no id.
        const int result = value.toString().toInt(&ok, 10);
        return ok ? result : 0;
    }
    case QJsonValue::Double:
        return wholeNumber<int>(value).value_or(0);
    default:
        return 0;
    }
}

namespace {

// A whole number from 0 as its plain decimal text: digits only, no leading
// zero (but "0" itself), inside int's range.
std::optional<int> plainDecimal(const QString &text)
{
    // Ten digits are enough for int's largest value, 2147483647, and keep the sum below far inside
    // qint64. "0" passes, "07" does not.
    if (text.isEmpty() || text.size() > 10 || (text.size() > 1 && text.at(0) == QLatin1Char('0')))
        return std::nullopt;
    qint64 number = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        number = number * 10 + (c.unicode() - '0');
    }
    // Ten digits can still be too many: 2147483648 is refused here, before the cast could change
    // it.
    if (number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

std::optional<int> wholeFromJson(const QJsonValue &value)
{
    return value.isString() ? plainDecimal(value.toString()) : wholeNumber<int>(value);
}

} // namespace

std::optional<int> toId(const QJsonValue &value)
{
    const std::optional<int> id = wholeFromJson(value);
    // Zero is refused, which leaves it free as the "no id" result of toIdOrZero.
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

std::optional<int> idFromText(const QString &text)
{
    return toId(QJsonValue(text));
}

int toIdOrZero(const QJsonValue &value)
{
    return toId(value).value_or(0);
}

std::optional<int> toVersion(const QJsonValue &value)
{
    const std::optional<int> version = wholeFromJson(value);
    if (!version || *version < 0)
        return std::nullopt;
    return version;
}

std::optional<int> versionFromText(const QString &text)
{
    return toVersion(QJsonValue(text));
}

int keyVersionOf(const QJsonValue &value)
{
    // Only an absent member counts as naming no version; a null one is not undefined and goes on
    // to toVersion.
    if (value.isUndefined())
        return 0;
    return toVersion(value).value_or(-1);
}

std::optional<int> toCount(const QJsonValue &value)
{
    const std::optional<int> count = wholeFromJson(value);
    if (!count || *count < 0 || *count > kMaxCount)
        return std::nullopt;
    return count;
}

QString toString(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // Goes through toInt, so a number it cannot take is written as "0".
        return QString::number(toInt(value));
    case QJsonValue::Object:
        return QString::fromUtf8(indented(value));
    default:
        return {};
    }
}

bool toBool(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        // Case does not matter, but "1" and "yes" are false, as is the JSON number 1.
        return value.toString().toLower() == QLatin1String("true");
    case QJsonValue::Bool:
        return value.toBool();
    default:
        return false;
    }
}

QByteArray toByteArray(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        // Uses the system's 8-bit encoding, whereas an object below is written as UTF-8.
        return value.toString().toLocal8Bit();
    case QJsonValue::Double:
        return QByteArray::number(toInt(value));
    case QJsonValue::Object:
        return indented(value);
    default:
        return {};
    }
}

QDateTime toDateTime(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return fromEpochSeconds(value.toBool() ? 1 : 0);
    case QJsonValue::Double: {
        // Rounded first so that a fraction of a second is no reason to refuse the time: 1.6
        // becomes second 2.
        const std::optional<qint64> seconds = wholeNumber<qint64>(std::round(value.toDouble()));
        return seconds ? fromEpochSeconds(*seconds) : QDateTime();
    }
    case QJsonValue::String: {
        const QString text = value.toString();
        bool ok = false;
        // A text is tried as epoch seconds first. "2024-01-31 10:00:00" is no number, so it falls
        // through to the date format and is read as local time; a text in neither form gives an
        // invalid QDateTime.
        const qint64 seconds = text.toLongLong(&ok, 10);
        if (ok)
            return fromEpochSeconds(seconds);
        return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        return {};
    }
}

} // namespace QuorvelCommon::Json
