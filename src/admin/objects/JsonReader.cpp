/*
 * Reads single values out of a JSON object and replaces a missing or unsuitable one with a default
 * instead of reporting an error. The readers keep no state; the checks on numbers and ids are left
 * to wholeNumber and the Json helpers.
 */
#include "JsonReader.h"

#include "Json.h"
#include "WholeNumber.h"

#include <QJsonArray>

#include <cmath>
#include <optional>

namespace logic::json {

using QuorvelCommon::wholeNumber;

int integer(const QJsonObject &object, const QString &key, int fallback)
{
    return wholeNumber<int>(object.value(key)).value_or(fallback);
}

bool boolean(const QJsonObject &object, const QString &key, bool fallback)
{
    // A missing key yields an undefined value, which fails the type test as well.
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

QString string(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QDateTime seconds(const QJsonObject &object, const QString &key)
{
    // A fraction of a second is dropped; a time whose milliseconds do not
    // fit in 64 bits counts as none.
    const QJsonValue value = object.value(key);
    // Truncating before the multiplication drops the fraction: 12.9 becomes 12, then 12000 ms.
    const std::optional<qint64> msecs
        = value.isDouble() ? wholeNumber<qint64>(std::trunc(value.toDouble()) * 1000) : std::nullopt;
    // Without a usable number the result is the epoch, which is a valid QDateTime and not a null
    // one.
    return QDateTime::fromMSecsSinceEpoch(msecs.value_or(0), Qt::LocalTime);
}

int id(const QJsonObject &object, const QString &key, int fallback)
{
    return QuorvelCommon::Json::toId(object.value(key)).value_or(fallback);
}

int ownerId(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Zero is settled before toId is asked, so the result for the top does not depend on whether
    // toId accepts 0.
    if (QuorvelCommon::Json::toCount(value) == 0)
        return 0;
    return QuorvelCommon::Json::toId(value).value_or(-1);
}

QList<int> ids(const QJsonObject &object, const QString &key)
{
    QList<int> result;
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return result;
    for (const QJsonValue &element : value.toArray()) {
        if (const std::optional<int> one = QuorvelCommon::Json::toId(element))
            result.append(*one);
    }
    return result;
}

} // namespace logic::json
