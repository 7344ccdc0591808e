#pragma once

#include "CLDeclarations.h"
#include "ZKIconListItem.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

// What every conversation has: the time of its last message, its unread count
// and its group keys by version. The common part of a contact's dialog
// (ZK_User) and of a group chat (ZK_Chat).
class ZKBaseChat : public ZKIconListItem
{
    Q_OBJECT

public:
    using KeyTable = QHash<int, CLDeclarations::GKData>;

    ZKBaseChat(int id, const QString &name, QObject *parent = nullptr);

    QDateTime lastMessageTime() const { return m_lastMessageTime; }
    // Parses "yyyy-M-d H:m:s" (local time; a null time when it does not
    // parse), stores it and emits sgLastMessageTimeChanged every time.
    void setLastMessageTime(const QString &text);

    int unreadCount() const { return m_unreadCount; }
    // Emits sgUnreadCountChanged only when the count changes.
    void setUnreadCount(int count);
    // A message that came unseen raises the count by one, once: false (and
    // nothing changes) for a message id counted before, a push that came
    // twice. An event without an id (0) always counts.
    bool addUnreadMessage(int messageId);
    // An unread message that mentions the user; they are forgotten when the
    // unread count goes to 0 (the conversation read).
    void addUnreadMention(int messageId);
    int unreadMentions() const { return m_unreadMentions.size(); }

    // The whole key table (read by the key hand-overs).
    const KeyTable &groupKeys() const { return m_groupKeys; }
    // Replaces the whole table; entries with empty key bytes are kept but never valid.
    void setGroupKeys(const KeyTable &keys);
    // The largest version held; 0 for an empty table.
    int maxKeyVersion() const;
    // The key of the largest version; empty for an empty table.
    QByteArray lastGroupKey() const;
    // The key stored for exactly that version; null when the version is not held.
    QByteArray groupKey(int version) const;
    // Stores the entry under the version, replacing what was there. Empty key
    // bytes are stored as not valid whatever the entry says.
    void setGroupKey(int version, const CLDeclarations::GKData &data);
    // Adds {now, valid, key} only when the version is newer than every version
    // held and the key is not empty; otherwise nothing changes.
    void addGroupKey(int version, const QByteArray &key);
    // Takes in keys that arrived from outside (key answers, hand-overs): a
    // version held with a valid key is never replaced nor dropped; a version
    // not held, or held without a valid key, takes the incoming entry. A
    // different key offered for a held version is refused and logged once
    // per version. Returns the number of versions that became valid.
    int mergeGroupKeys(const KeyTable &incoming);
    // Overwrites and drops every key held (the session they belong to is over).
    void forgetGroupKeys();

    // Keys a member vouched for in this conversation (a signed text under
    // them checked out), by the SHA-256 of their bytes. Kept apart from the
    // table: a version the server hands over again keeps its voucher only
    // when its key bytes are the same.
    void vouchForKey(const QByteArray &keyDigest);
    bool isKeyVouchedFor(const QByteArray &keyDigest) const { return m_vouchedKeys.contains(keyDigest); }
    // The version the client chose to write under last (-1: none chosen yet);
    // a file upload of the conversation takes it.
    int writeVersion() const { return m_writeVersion; }
    void setWriteVersion(int version) { m_writeVersion = version; }

public Q_SLOTS:
    // Stores and emits sgLastMessageTimeChanged only when the time differs.
    void setLastMessageTime(const QDateTime &time);

Q_SIGNALS:
    void sgUnreadCountChanged(ZKBaseChat *chat, int count);
    void sgUnreadMentionsChanged(ZKBaseChat *chat, int count);
    void sgLastMessageTimeChanged(ZKBaseChat *chat, const QDateTime &time);
    // A key version became readable (a key answer, a hand-over, a new version).
    void sgGroupKeysGained(ZKBaseChat *chat);

private:
    QDateTime m_lastMessageTime;
    int m_unreadCount = 0;
    QSet<int> m_countedMessages; // ids that raised the count in this session
    QSet<int> m_unreadMentions;
    KeyTable m_groupKeys;
    // Versions for which a different key was refused and logged.
    QSet<int> m_refusedVersions;
    QSet<QByteArray> m_vouchedKeys;
    int m_writeVersion = -1;
};
