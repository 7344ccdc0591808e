/*
 * Looks up a key owner's group keys and encrypts or decrypts note text with the newest one. The
 * operations fetch it through newestKey(), which ends in usableKey(), so the checks on owner,
 * presence and length sit in one place. An empty result stands for failure, and callers have to
 * test for it before storing anything.
 */
#include "GroupKey.h"

#include "ContactList.h"
#include "OldRecordText.h"
#include "ZKBaseChat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

namespace logic {

namespace {

QByteArray newestKey(const ZKBaseChat *owner)
{
    if (!owner)
        return {};
    return GroupKey::usableKey(owner, owner->maxKeyVersion());
}

} // namespace

const ZKBaseChat *GroupKey::defaultOwner()
{
    return ContactList::myUser();
}

QByteArray GroupKey::usableKey(const ZKBaseChat *owner, int version)
{
    if (!owner)
        return {};
    // Ask the table itself: maxKeyVersion() is 0 both for an empty table and
    // for a table holding only version 0.
    const auto entry = owner->groupKeys().constFind(version);
    // The end test must come first, since the entry may not be read when the lookup found nothing.
    if (entry == owner->groupKeys().constEnd() || entry->key.size() != ZK_Crypt::kKeySize)
        return {};
    return entry->key;
}

bool GroupKey::isUsable(const ZKBaseChat *owner)
{
    return !newestKey(owner).isEmpty();
}

QByteArray GroupKey::encrypt(const QString &text, const ZKBaseChat *owner)
{
    return encryptBytes(text.toUtf8(), owner);
}

QByteArray GroupKey::encryptBytes(const QByteArray &utf8, const ZKBaseChat *owner)
{
    const QByteArray key = newestKey(owner);
    if (key.isEmpty())
        return {};
    return ZK_Crypt::encrypt(utf8, key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7);
}

QByteArray GroupKey::encryptWithLegacyPadding(const QString &text, const ZKBaseChat *owner)
{
    const QByteArray key = newestKey(owner);
    if (key.isEmpty())
        return {};
    return ZK_Crypt::encrypt(text.toUtf8(), key, ZK_Crypt::AES256, ZK_Crypt::PaddingLegacy);
}

QByteArray GroupKey::decrypt(const QString &text, const ZKBaseChat *owner)
{
    // Just the newest key is tried here; Key::fromJson() instead picks the group key by the
    // version recorded with the data.
    const QByteArray key = newestKey(owner);
    if (key.isEmpty())
        return {};
    return ZK_Crypt::decrypt(note::oldrecord::readBase64(text), key);
}

} // namespace logic
