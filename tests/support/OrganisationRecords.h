#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

namespace TestSupport {

struct UserRecord
{
    int id = 0;
    QString login;
    QString name;
    QString email;
    QString passwordText; // hexadecimal Hash2, never the password itself
    bool admin = false;
    QByteArray publicKey; // PEM, empty while the user has no key pair
    QByteArray privateKeyBlob; // Base64 of the encrypted blob of the private PEM
    // A hostile server's own key, handed to everyone else as this user's
    // (Organisation::swapPublicKey); empty: the user's own key.
    QByteArray swappedPublicKey;
    // Administration data (AdminDirectory).
    int unitId = 0; // 0: the organisation itself
    QList<int> adminUnits; // units this user administers, with everything below them
    bool enabled = true;
    QString company;
    QString position;
    QString department;
    int maxSpace = 0;
    int usedSpace = 0;
    QJsonObject infoPublic; // what "savePublicInfo" stored
    qint64 lastOnline = 0; // seconds since 1970 of the last sign-in, 0: never
};

struct ContactGroupRecord
{
    int id = 0;
    int ownerId = 0;
    QString name;
    QList<int> members;
};

// One version of a dialog's or chat's group key: the copies wrapped for each
// member, by user id.
struct KeyVersion
{
    QDateTime date;
    QHash<int, QByteArray> copies;
};

// One entry of a user's contact book: the contact and its authorisation word
// towards the book's owner ("authed", "requested", "deleted", ...).
struct BookEntry
{
    int contactId = 0;
    QString auth;
};

struct ChatRecord
{
    int id = 0;
    QString name;
    int ownerId = 0;
    QList<int> members;
    QString icon;
    QMap<int, KeyVersion> keys;
};

} // namespace TestSupport
