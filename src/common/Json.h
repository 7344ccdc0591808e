#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

// Tolerant readers for the scalar members of server JSON: a missing member or
// a value of the wrong type gives a neutral value, never an error.
namespace QuorvelCommon::Json {

int toInt(const QJsonValue &value);
QString toString(const QJsonValue &value);
bool toBool(const QJsonValue &value);
QByteArray toByteArray(const QJsonValue &value);
QDateTime toDateTime(const QJsonValue &value);

} // namespace QuorvelCommon::Json
