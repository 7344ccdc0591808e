/*
 * Makes loggable text from JSON frames by building a masked copy and leaving the input alone. Both
 * masked() overloads start at depth 0 and walk the tree through maskObject(), maskArray() and
 * maskValue(), which call each other; the compact result is then shortened by cut().
 */
#include "LogMasking.h"

#include <QJsonArray>
#include <QJsonValue>

namespace LogMasking {

namespace {

// Anything longer is cut: a log line is for reading, not for replaying.
constexpr int kMaxLogLength = 4096;
// Deeper structures are not walked; they are cut from the log line.
constexpr int kMaxDepth = 64;

QJsonValue maskValue(const QJsonValue &value, int depth);

QJsonObject maskObject(const QJsonObject &object, int depth)
{
    QJsonObject result;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A secret member is replaced whole, even when its value is an object or array, so nothing
        // below it is walked.
        if (isSecretKey(it.key()))
            result.insert(it.key(), kMask);
        else
            result.insert(it.key(), maskValue(it.value(), depth + 1));
    }
    return result;
}

QJsonArray maskArray(const QJsonArray &array, int depth)
{
    QJsonArray result;
    for (const QJsonValue &value : array)
        result.append(maskValue(value, depth + 1));
    return result;
}

QJsonValue maskValue(const QJsonValue &value, int depth)
{
    // The root has depth 0, so a container 65 levels down becomes "...". Plain values at that
    // depth are still kept.
    if (depth > kMaxDepth && (value.isObject() || value.isArray()))
        return QStringLiteral("...");
    if (value.isObject())
        return maskObject(value.toObject(), depth);
    if (value.isArray())
        return maskArray(value.toArray(), depth);
    return value;
}

QString cut(const QByteArray &json)
{
    if (json.size() <= kMaxLogLength)
        return QString::fromUtf8(json);
    // A frame of 5000 bytes yields its first 4096 followed by "... (5000 bytes)".
    return QString::fromUtf8(json.left(kMaxLogLength)) + QStringLiteral("... (%1 bytes)").arg(json.size());
}

} // namespace

bool isSecretKey(const QString &key)
{
    static const QStringList kSecretKeys = {
        QStringLiteral("pass"),     QStringLiteral("password"),   QStringLiteral("oldpass"),
        QStringLiteral("hash2"),    QStringLiteral("blockPass"),  QStringLiteral("priv_key"),
        QStringLiteral("priv_enc"), QStringLiteral("code"),       QStringLiteral("private_key_aes_hash1"),
        QStringLiteral("session"),  QStringLiteral("sessionOTC"), QStringLiteral("nextSessionOTC"),
    };
    // The match is exact and case-sensitive, so each spelling needs its own entry.
    return kSecretKeys.contains(key);
}

QString masked(const QJsonObject &object)
{
    return cut(QJsonDocument(maskObject(object, 0)).toJson(QJsonDocument::Compact));
}

QString masked(const QJsonDocument &document)
{
    if (document.isArray())
        return cut(QJsonDocument(maskArray(document.array(), 0)).toJson(QJsonDocument::Compact));
    // A null document has an empty object, so it is logged as "{}".
    return masked(document.object());
}

} // namespace LogMasking
