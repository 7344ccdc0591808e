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
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
}

QDateTime fromEpochSeconds(qint64 seconds)
{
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
        const int result = value.toString().toInt(&ok, 10);
        return ok ? result : 0;
    }
    case QJsonValue::Double:
        return wholeNumber<int>(value).value_or(0);
    default:
        return 0;
    }
}

std::optional<int> toId(const QJsonValue &value)
{
    std::optional<int> id;
    if (value.isString()) {
        bool ok = false;
        const int parsed = value.toString().toInt(&ok, 10);
        if (ok)
            id = parsed;
    } else {
        id = wholeNumber<int>(value);
    }
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

QString toString(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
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
        const std::optional<qint64> seconds = wholeNumber<qint64>(std::round(value.toDouble()));
        return seconds ? fromEpochSeconds(*seconds) : QDateTime();
    }
    case QJsonValue::String: {
        const QString text = value.toString();
        bool ok = false;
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
