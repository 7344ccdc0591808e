// Which key versions the client writes under, and making one of its own.

#include "ZK_Crypt.h"

#include "ContactList.h"
#include "OsslHandles.h"
#include "ZK_Chat.h"
#include "ZK_User.h"
#include "crypto_logging.h"

#include <QCryptographicHash>

using namespace QuorvelCrypto;

QByteArray ZK_Crypt::keyDigest(const QByteArray &key)
{
    if (key.isEmpty())
        return QByteArray();
    return QCryptographicHash::hash(key, QCryptographicHash::Sha256);
}

void ZK_Crypt::noteOwnKey(const QByteArray &key)
{
    if (!key.isEmpty())
        m_ownKeys.insert(keyDigest(key));
}

bool ZK_Crypt::isOwnKey(const QByteArray &key) const
{
    return !key.isEmpty() && m_ownKeys.contains(keyDigest(key));
}

bool ZK_Crypt::mayWriteUnder(const ZKBaseChat *conversation, int version) const
{
    if (!conversation)
        return false;
    const QByteArray key = conversation->groupKey(version);
    if (key.isEmpty())
        return false;
    if (!m_vouching)
        return true;
    const QByteArray digest = keyDigest(key);
    return m_ownKeys.contains(digest) || conversation->isKeyVouchedFor(digest);
}

bool ZK_Crypt::ownsChat(const ZK_Chat *chat) const
{
    // The store is looked up once, on first need.
    return chat && const_cast<ZK_Crypt *>(this)->contacts()->isMyId(chat->ownerId());
}

ZK_Crypt::WriteKey ZK_Crypt::writeKey(const ZKBaseChat *conversation) const
{
    if (!conversation)
        return {};
    const int newest = conversation->maxKeyVersion();
    if (mayWriteUnder(conversation, newest))
        return {conversation->groupKey(newest), newest};
    const auto *chat = qobject_cast<const ZK_Chat *>(conversation);
    if (!chat || ownsChat(chat))
        return {};
    // A member cannot make a version of their own: the newest one a member
    // vouched for is written under.
    int best = -1;
    const ZKBaseChat::KeyTable &keys = conversation->groupKeys();
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (it.key() > best && mayWriteUnder(conversation, it.key()))
            best = it.key();
    }
    if (best < 0)
        return {};
    return {conversation->groupKey(best), best};
}

ZK_Crypt::WriteKeyState ZK_Crypt::writeKeyState(const ZKBaseChat *conversation) const
{
    if (!conversation || conversation->lastGroupKey().isEmpty())
        return WriteKeyState::NoKeys;
    if (writeKey(conversation).isValid())
        return WriteKeyState::Ready;
    const auto *chat = qobject_cast<const ZK_Chat *>(conversation);
    if (chat && !ownsChat(chat))
        return WriteKeyState::NotOwner;
    return WriteKeyState::MakeOwn;
}

ZKBaseChat::KeyTable ZK_Crypt::writableVersions(const ZKBaseChat *conversation) const
{
    ZKBaseChat::KeyTable result;
    if (!conversation)
        return result;
    const ZKBaseChat::KeyTable &keys = conversation->groupKeys();
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (mayWriteUnder(conversation, it.key()))
            result.insert(it.key(), it.value());
    }
    return result;
}

void ZK_Crypt::makeWriteKey(ZKBaseChat *conversation, QObject *context, std::function<void(bool made)> done)
{
    if (!conversation || !done)
        return;
    if (auto *chat = qobject_cast<ZK_Chat *>(conversation)) {
        makeChatWriteKey(chat, context, std::move(done));
        return;
    }
    const int userId = conversation->id();
    QPointer<ZKBaseChat> target(conversation);
    const auto make = [this, userId, target, context, done] {
        if (!target) {
            done(false);
            return;
        }
        const auto check
            = [this, target, done] { done(target && writeKeyState(target) == WriteKeyState::Ready); };
        const int taskId = postTask(check, context);
        const auto pending = m_newDialogKeys.find(userId);
        if (pending != m_newDialogKeys.end()) {
            pending->second.waiting.append(taskId);
            return;
        }
        // A contact with no key at all gets no copy: the dialog's key stays
        // with the user until the contact asks for it. One whose key is held
        // aside (changed, not yet accepted) gets nothing written.
        const auto *other = static_cast<ZK_User *>(target.data());
        NewDialogKey key;
        if (!makeDialogKey(userId, &key)
            || (key.theirs.isEmpty() && !contacts()->isMyId(userId) && other->isValidKey())) {
            qCWarning(lcCrypto) << "no key of its own for the dialog with" << userId
                                << ": it cannot be wrapped for both sides";
            cleanse(key.key);
            runTask(taskId);
            return;
        }
        qCInfo(lcCrypto) << "the newest key of the dialog with" << userId
                         << "was not made nor vouched for by a member: making one";
        noteOwnKey(key.key);
        key.waiting.append(taskId);
        NewDialogKey &stored = m_newDialogKeys[userId];
        stored = std::move(key);
        saveNewDialogKey(userId, stored);
    };
    const ZK_User *other = contacts()->findUserById(userId);
    if (other && !contacts()->isMyId(userId) && !other->isValidKey()) {
        // A contact without a key when the list came (one who signed in for
        // the first time since) may have one now: it is asked for first.
        getPublicKeys({userId}, make, context);
        return;
    }
    make();
}

void ZK_Crypt::makeChatWriteKey(ZK_Chat *chat, QObject *context, std::function<void(bool made)> done,
                                bool keysAsked)
{
    ContactList *store = contacts();
    if (!ownsChat(chat)) {
        qCWarning(lcCrypto) << "chat" << chat->id() << ": only its owner makes a key version";
        done(false);
        return;
    }
    QVector<int> keyless;
    for (ZKModelAbstract *member : chat->members()) {
        auto *user = qobject_cast<ZK_User *>(member);
        if (user && !store->isMyId(user->id()) && !user->isValidKey())
            keyless.append(user->id());
    }
    if (!keyless.isEmpty() && !keysAsked) {
        // Members without a key when the list came (who signed in for the
        // first time since) may have one now: they are asked for first.
        QPointer<ZK_Chat> target(chat);
        getPublicKeys(
            keyless,
            [this, target, context, done] {
                if (target)
                    makeChatWriteKey(target, context, done, true);
                else
                    done(false);
            },
            context);
        return;
    }
    QByteArray key = genKey(kKeySize, true);
    QMap<ZKModelAbstract *, QByteArray> copies;
    bool whole = !key.isEmpty();
    for (ZKModelAbstract *member : chat->members()) {
        if (!whole)
            break;
        if (store->isMyId(member->id()))
            continue;
        auto *user = qobject_cast<ZK_User *>(member);
        if (user && !user->isValidKey()) {
            // One who never signed in has no key to wrap for: the member
            // stays in the chat without a copy and asks for the keys later.
            copies.insert(member, QByteArray());
            continue;
        }
        const QByteArray wrapped = user ? encodeGroupKey(user, key) : QByteArray();
        if (wrapped.isEmpty()) {
            qCWarning(lcCrypto) << "chat" << chat->id() << ": no key version of its own, member"
                                << member->id() << "has no key it may be wrapped for";
            whole = false;
        }
        copies.insert(member, wrapped);
    }
    ZK_User *me = store->ownRecord();
    const QByteArray own = whole && me ? encodeOwnGroupKey(key) : QByteArray();
    if (own.isEmpty()) {
        cleanse(key);
        done(false);
        return;
    }
    copies.insert(me, own);
    noteOwnKey(key);
    cleanse(key);
    qCInfo(lcCrypto) << "chat" << chat->id() << ": the newest key version was not made nor vouched for by a"
                     << "member: saving one of its own";
    emit sgSaveChatKey(chat->id(), chat->name(), QByteArray(), copies);
    QPointer<ZK_Chat> target(chat);
    // Frames are taken in order: the answer comes after the chat's update.
    getChatKey(
        chat, [this, target, done] { done(target && writeKeyState(target) == WriteKeyState::Ready); },
        context);
}
