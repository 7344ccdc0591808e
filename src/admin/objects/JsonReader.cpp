#include "JsonReader.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace logic::json {

namespace {

bool toInt(const QJsonValue &value, int *out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (std::floor(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return false;
    *out = static_cast<int>(number);
    return true;
}

} // namespace

int integer(const QJsonObject &object, const QString &key, int fallback)
{
    int value = fallback;
    return toInt(object.value(key), &value) ? value : fallback;
}

bool boolean(const QJsonObject &object, const QString &key, bool fallback)
{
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
    const QJsonValue value = object.value(key);
    const qint64 secs = value.isDouble() ? static_cast<qint64>(value.toDouble()) : 0;
    return QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
}

QList<int> integers(const QJsonObject &object, const QString &key)
{
    QList<int> result;
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return result;
    for (const QJsonValue &element : value.toArray()) {
        int id = -1;
        if (!toInt(element, &id))
            id = -1;
        result.append(id);
    }
    return result;
}

} // namespace logic::json
