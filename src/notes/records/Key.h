#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class ZKBaseChat;

namespace logic::note {

// A node's own key: 32 random bytes that travel wrapped with one version of
// the owner's group key ("key", "key_version").
class Key
{
public:
    // Version 0 and 32 fresh random bytes.
    Key();
    // Version -1 and no bytes, then fromJson(json, owner); throws JsonError.
    Key(const QJsonObject &json, const ZKBaseChat *owner);
    ~Key();

    Key(const Key &) = default;
    Key &operator=(const Key &) = default;

    void generate();
    // Throws JsonError when "key" or "key_version" is missing. A version the
    // owner lacks leaves the bytes empty.
    void fromJson(const QJsonObject &json, const ZKBaseChat *owner);
    // Wraps the bytes with the owner's newest usable group key and records that
    // version. False (json untouched) when the owner has no usable key or the
    // node key is empty.
    [[nodiscard]] bool toJson(QJsonObject &json, const ZKBaseChat *owner);

    QString encrypt(const QString &text) const;
    QByteArray decrypt(const QString &text) const;
    bool isEmpty() const { return m_bytes.isEmpty(); }

    int version() const { return m_version; }
    void setVersion(int version) { m_version = version; }
    QByteArray bytes() const { return m_bytes; }
    void setBytes(const QByteArray &bytes) { m_bytes = bytes; }

private:
    int m_version = 0;
    QByteArray m_bytes;
};

} // namespace logic::note
