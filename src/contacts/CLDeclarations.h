#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

class ZK_User;
class ZK_Chat;

// Plain declarations shared by the contact records, the contact store, the
// conversation panes and the crypto service.
namespace CLDeclarations {
Q_NAMESPACE

// A contact's presence.
enum Status { Offline = 0, Online = 1 };
Q_ENUM_NS(Status)

// A contact's authorisation (subscription) state towards the user.
enum AuthType {
    Undefined = 0,
    Authed = 1,
    Requested = 2,
    Temporary = 3,
    Ignore = 4,
    Deleted = 5,
    Readonly = 6
};
Q_ENUM_NS(AuthType)

// One version of a conversation's group key. In a record's key table `key`
// holds the AES key in clear and `valid` is true only for non-empty key bytes;
// in the tables of a key hand-over `key` holds the key wrapped for the
// recipient and `valid` is not read.
struct GKData
{
    QDateTime date;
    bool valid = false;
    QByteArray key;
};

using Users = QList<ZK_User *>;
using Chats = QList<ZK_Chat *>;

// The translated display text of a presence: "online" or "offline".
QString statusToString(Status status);
// Online exactly for the wire word "online" (case-sensitive).
Status statusFromString(const QString &text);
// The wire word of an auth type; "undefined" for anything outside 1..6.
QString authTypeToString(AuthType type);
// Registers the record pointer types, the enumerations and GKData with Qt's
// meta-type system (queued connections, QVariant, signal spies). Idempotent.
void registerMetaTypes();

} // namespace CLDeclarations

Q_DECLARE_METATYPE(CLDeclarations::GKData)
