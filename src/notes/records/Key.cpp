/*
 * Holds a node's own key and moves it in and out of JSON, wrapped by a group key. Random bytes are
 * drawn lazily: m_drawPending says they are still owed, and drawn() produces them on first access.
 * Code that uses m_bytes as a key must therefore call drawn() or isEmpty() first, and whoever sets
 * m_bytes must clear the flag, or the next read would replace the stored key with a random one.
 */
#include "Key.h"

#include "GroupKey.h"
#include "JsonError.h"
#include "ZKBaseChat.h"
#include "ZK_Crypt.h"

namespace logic::note {

Key::Key()
    : m_drawPending(true)
{
}

Key::Key(const QJsonObject &json, const ZKBaseChat *owner)
    : m_version(-1)
{
    fromJson(json, owner);
}

Key::~Key()
{
    m_bytes.fill('\0');
}

// Copying draws the original's bytes. Handing on the pending flag instead would let the two
// objects draw different keys.
Key::Key(const Key &other)
    : m_version(other.m_version)
    , m_bytes(other.drawn())
{
}

Key &Key::operator=(const Key &other)
{
    if (this != &other) {
        m_version = other.m_version;
        m_bytes = other.drawn();
        m_drawPending = false;
    }
    return *this;
}

const QByteArray &Key::drawn() const
{
    if (m_drawPending) {
        m_drawPending = false;
        m_bytes = ZK_Crypt::generateKey(ZK_Crypt::kKeySize);
    }
    return m_bytes;
}

void Key::setBytes(const QByteArray &bytes)
{
    m_drawPending = false;
    m_bytes = bytes;
}

void Key::generate()
{
    m_version = 0;
    m_drawPending = false;
    m_bytes = ZK_Crypt::generateKey(ZK_Crypt::kKeySize);
}

void Key::fromJson(const QJsonObject &json, const ZKBaseChat *owner)
{
    // Both members are checked before anything is assigned, so a throw leaves the key as it was.
    if (!json.contains(QLatin1String("key")))
        throw JsonError("not find key key");
    if (!json.contains(QLatin1String("key_version")))
        throw JsonError("not find key key_version");
    const QString wrapped = json.value(QLatin1String("key")).toString();
    m_version = json.value(QLatin1String("key_version")).toInt(0);
    const QByteArray groupKey = GroupKey::usableKey(owner, m_version);
    m_drawPending = false;
    m_bytes = groupKey.isEmpty() ? QByteArray()
                                 : ZK_Crypt::decrypt(QByteArray::fromBase64(wrapped.toUtf8()), groupKey);
}

bool Key::toJson(QJsonObject &json, const ZKBaseChat *owner)
{
    // isEmpty() draws any bytes still owed, which makes the direct use of m_bytes below valid.
    if (!owner || isEmpty())
        return false;
    const int newest = owner->maxKeyVersion();
    const QByteArray groupKey = GroupKey::usableKey(owner, newest);
    if (groupKey.isEmpty())
        return false;
    const QByteArray blob = ZK_Crypt::encrypt(m_bytes, groupKey, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7);
    if (blob.isEmpty())
        return false;
    // The version and the JSON change only after the last check, so a false return leaves both
    // untouched.
    m_version = newest;
    json.insert(QLatin1String("key"), QString::fromLatin1(blob.toBase64()));
    json.insert(QLatin1String("key_version"), m_version);
    return true;
}

QString Key::encrypt(const QString &text) const
{
    if (isEmpty())
        return QString();
    return QString::fromLatin1(
        ZK_Crypt::encrypt(text.toUtf8(), m_bytes, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64());
}

QByteArray Key::decrypt(const QString &text) const
{
    if (isEmpty())
        return QByteArray();
    return ZK_Crypt::decrypt(QByteArray::fromBase64(text.toUtf8()), m_bytes);
}

} // namespace logic::note
