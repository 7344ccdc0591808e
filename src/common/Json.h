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

// What an id and a count from the server are is decided here, once; every
// reader of one goes through these.
//
// An id of anything the server keeps (a user, contact group, chat, message,
// file, notes record, organisation object): a positive whole number that
// fits an int, as a JSON number or as its decimal text (digits only, no sign,
// space or leading zero); nothing for anything else. Only such an id makes,
// changes or finds a record, a row or a read mark.
std::optional<int> toId(const QJsonValue &value);
// The same for an id written as text (a key of a JSON object).
std::optional<int> idFromText(const QString &text);
// toId, or 0 (which no id is) for anything else.
int toIdOrZero(const QJsonValue &value);

// A key version (of a conversation's group keys): a whole number from 0 that
// fits an int, written as an id is (a JSON number or its plain decimal text);
// nothing for anything else. A version names which key opens a text, so a
// text whose version is unreadable opens with no key.
std::optional<int> toVersion(const QJsonValue &value);
// The same for a version written as text (a key of a JSON object).
std::optional<int> versionFromText(const QString &text);
// The "key_version" of an item as every reader of items takes it: 0 when the
// item names none, -1 (which no key has) when it names one that is no version.
int keyVersionOf(const QJsonValue &value);

// The largest count (of unread messages) taken from the server.
constexpr int kMaxCount = 1000000;
// A count: a whole number from 0 to kMaxCount, as a JSON number or as its
// decimal text (as an id's); nothing for anything else (a negative count, a
// fraction, one beyond kMaxCount).
std::optional<int> toCount(const QJsonValue &value);

} // namespace QuorvelCommon::Json
