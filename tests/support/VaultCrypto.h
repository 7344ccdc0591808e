#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace TestSupport {

// The server's own view of the vault formats, for seeding demo vaults and for
// checking the client from outside: the root record's key and folder values.
class VaultCrypto
{
public:
    // Base64 of the blob (type 0, legacy padding) of the UTF-8 name under the key.
    static QString recordKey(const QString &name, const QByteArray &groupKey);
    // Base64 of the blob (type 0, PKCS#7) of the compact children array.
    static QString folderValue(const QJsonArray &children, const QByteArray &groupKey);
    // The children array of a folder value; empty when it does not decrypt.
    static QJsonArray readFolderValue(const QString &value, const QByteArray &groupKey);
};

} // namespace TestSupport
