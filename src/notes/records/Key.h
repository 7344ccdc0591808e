#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class ZKBaseChat;

namespace logic::note {

// A node's own key: 32 random bytes that travel wrapped with one version of
// the owner's group key ("key", "key_version").
//
// A new key draws its bytes when they are first needed: most keys of a loaded
// vault are replaced by a stored one (or never used) before that, and drawing
// one per parsed node was a large part of opening a folder.
class Key
{
public:
    // Version 0 and 32 fresh random bytes.
    Key();
    // Version -1 and no bytes, then fromJson(json, owner); throws JsonError.
    Key(const QJsonObject &json, const ZKBaseChat *owner);
    ~Key();

    // A copy holds the same bytes as the original (drawn first if need be).
    Key(const Key &other);
    Key &operator=(const Key &other);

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
    bool isEmpty() const { return drawn().isEmpty(); }

    int version() const { return m_version; }
    void setVersion(int version) { m_version = version; }
    QByteArray bytes() const { return drawn(); }
    void setBytes(const QByteArray &bytes);

private:
    // The bytes, drawn now if the key still owes its random ones.
    const QByteArray &drawn() const;

    int m_version = 0;
    mutable QByteArray m_bytes;
    mutable bool m_drawPending = false;
};

} // namespace logic::note
