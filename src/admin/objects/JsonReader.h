#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace logic::json {

// Strict readers of organisation JSON: a missing key or a value of another
// JSON type gives the default; numbers sent as strings are not numbers.
int integer(const QJsonObject &object, const QString &key, int fallback);
bool boolean(const QJsonObject &object, const QString &key, bool fallback);
QString string(const QJsonObject &object, const QString &key);
// Seconds since 1970-01-01 as local time; 0 when absent.
QDateTime seconds(const QJsonObject &object, const QString &key);
// An id of an organisation object (QuorvelCommon::Json::toId): fallback when
// the key holds none.
int id(const QJsonObject &object, const QString &key, int fallback);
// The id of the unit an object belongs to: an id, 0 for the organisation's
// top (its root), -1 when the key holds neither.
int ownerId(const QJsonObject &object, const QString &key);
// An array of ids; elements that are no id are left out.
QList<int> ids(const QJsonObject &object, const QString &key);

} // namespace logic::json
