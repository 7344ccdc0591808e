#pragma once

#include <QByteArray>
#include <QString>

class ZKBaseChat;

namespace logic {

// Encryption with the newest group key of a key owner: the signed-in user's
// own record (ContactList::myUser()) unless another owner is given.
//
// A owner without a usable newest key (no record, an empty table, or a
// newest entry that is not a 32-byte key) makes every operation return empty
// bytes: nothing is ever encrypted or decrypted with an empty key.
class GroupKey
{
public:
    GroupKey() = delete;

    static const ZKBaseChat *defaultOwner();
    [[nodiscard]] static bool isUsable(const ZKBaseChat *owner);
    [[nodiscard]] static bool isUsable() { return isUsable(defaultOwner()); }
    // The bytes of the owner's key of that version when it is a usable key; empty otherwise.
    [[nodiscard]] static QByteArray usableKey(const ZKBaseChat *owner, int version);

    // Raw blob of the UTF-8 text (type 0, PKCS#7), not Base64.
    [[nodiscard]] static QByteArray encrypt(const QString &text, const ZKBaseChat *owner);
    [[nodiscard]] static QByteArray encrypt(const QString &text) { return encrypt(text, defaultOwner()); }
    // The same for text that is UTF-8 already.
    [[nodiscard]] static QByteArray encryptBytes(const QByteArray &utf8, const ZKBaseChat *owner);
    // The same with the legacy padding.
    [[nodiscard]] static QByteArray encryptWithLegacyPadding(const QString &text, const ZKBaseChat *owner);
    [[nodiscard]] static QByteArray encryptWithLegacyPadding(const QString &text)
    {
        return encryptWithLegacyPadding(text, defaultOwner());
    }
    // Plain bytes of the Base64 blob text; empty when it does not decrypt.
    [[nodiscard]] static QByteArray decrypt(const QString &text, const ZKBaseChat *owner);
    [[nodiscard]] static QByteArray decrypt(const QString &text) { return decrypt(text, defaultOwner()); }
};

} // namespace logic
