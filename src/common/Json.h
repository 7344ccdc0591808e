#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

// Tolerant readers for the scalar members of server JSON: a missing member or
// a value of the wrong type gives a neutral value, never an error.
namespace QuorvelCommon::Json {

int toInt(const QJsonValue &value);
QString toString(const QJsonValue &value);
bool toBool(const QJsonValue &value);
QByteArray toByteArray(const QJsonValue &value);
QDateTime toDateTime(const QJsonValue &value);

// The id of a record (user, contact group, chat) as the server writes it: a
// positive whole number, as a JSON number in range or as decimal text;
// nothing for anything else. Only such an id makes, changes or finds a record.
std::optional<int> toId(const QJsonValue &value);

} // namespace QuorvelCommon::Json
