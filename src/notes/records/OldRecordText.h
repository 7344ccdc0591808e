#pragma once

#include "Node.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringView>

namespace logic::note::oldrecord {

// The compact JSON text of folder record entries, written straight from the
// members: the same bytes QJsonDocument writes for the same objects (members
// sorted by key, the same escapes, UTF-8 otherwise), without building the
// objects first. A folder of many records is written on every edit.

// The object of these members.
QJsonObject objectOf(const OldFields &fields);
// Appends the object of these members; sorts them by key on the way.
void appendObject(QByteArray &out, OldFields &fields);
// Appends the text as a quoted JSON string.
void appendString(QByteArray &out, QStringView text);
// Appends the bytes in Base64 (standard alphabet, padded), as QByteArray::toBase64 writes them.
void appendBase64(QByteArray &out, const QByteArray &bytes);
// The bytes of a Base64 text, read as QByteArray::fromBase64(text.toUtf8())
// reads it (whatever is not of the standard alphabet is skipped), without the
// UTF-8 copy of a text that may be megabytes long.
QByteArray readBase64(QStringView text);

// The record entry {"key": key, "value": Base64 of the blob}. The entry is
// read from the text written for it: a long text inserted into a QJsonObject
// is converted to UTF-16 and back, several copies of a record that may be
// megabytes long, and every fresh copy costs its page faults.
QJsonObject keyValueEntry(const QString &key, const QByteArray &blob);

} // namespace logic::note::oldrecord
