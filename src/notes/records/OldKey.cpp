/*
 * Makes key texts in two ways, by random draws in generate() and by encrypting a name in create(),
 * and hands other encryption and decryption to GroupKey. The overloads without an owner use
 * GroupKey's default one. Encrypting and decrypting leave m_text out, so the result does not
 * depend on which OldKey is asked.
 */
#include "OldKey.h"

#include "GroupKey.h"
#include "ZK_Crypt.h"

namespace logic::note {

QString OldKey::textOf(const QByteArray &randomBytes)
{
    // A zero byte in front gives an empty text, about one random draw in 256, and generate() then
    // draws again.
    const int zero = randomBytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? randomBytes : randomBytes.left(zero));
}

bool OldKey::generate(const TakenTest &taken, const ByteSource &source)
{
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        QByteArray bytes = source ? source(kRandomBytes) : ZK_Crypt::generateKey(kRandomBytes);
        const QString text = textOf(bytes);
        bytes.fill('\0');
        if (text.isEmpty() || (taken && taken(text)))
            continue;
        m_text = text;
        return true;
    }
    m_text.clear();
    return false;
}

OldKey OldKey::create(const QString &name, const ZKBaseChat *owner)
{
    const QByteArray blob = GroupKey::encryptWithLegacyPadding(name, owner);
    if (blob.isEmpty())
        return OldKey();
    return OldKey(QString::fromLatin1(blob.toBase64()));
}

OldKey OldKey::create(const QString &name)
{
    return create(name, GroupKey::defaultOwner());
}

QString OldKey::encrypt(const QString &text, const ZKBaseChat *owner) const
{
    return QString::fromLatin1(GroupKey::encrypt(text, owner).toBase64());
}

QString OldKey::encrypt(const QString &text) const
{
    return encrypt(text, GroupKey::defaultOwner());
}

QByteArray OldKey::decrypt(const QString &text, const ZKBaseChat *owner) const
{
    return GroupKey::decrypt(text, owner);
}

QByteArray OldKey::decrypt(const QString &text) const
{
    return decrypt(text, GroupKey::defaultOwner());
}

} // namespace logic::note
