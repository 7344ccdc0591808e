#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Log text of server frames with every secret value replaced by "***"
// (passwords and their hashes, private keys, codes). The frames themselves
// are never changed; only what goes to the log.
namespace LogMasking {

inline const QString kMask = QStringLiteral("***");

// Compact JSON of the document with secrets masked, cut to a loggable length.
QString masked(const QJsonDocument &document);
QString masked(const QJsonObject &object);

// True for a member name whose value is a secret.
bool isSecretKey(const QString &key);

} // namespace LogMasking
