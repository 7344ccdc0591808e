#include "ZKBaseChat.h"

#include "Json.h"
#include "contacts_logging.h"

#include <algorithm>

namespace {

// A key table never holds an empty key marked valid.
CLDeclarations::GKData sanitized(CLDeclarations::GKData data)
{
    if (data.key.isEmpty())
        data.valid = false;
    return data;
}

} // namespace

ZKBaseChat::ZKBaseChat(int id, const QString &name, QObject *parent)
    : ZKIconListItem(id, name, parent)
{
}

void ZKBaseChat::setLastMessageTime(const QString &text)
{
    m_lastMessageTime = QDateTime::fromString(text, QStringLiteral("yyyy-M-d H:m:s"));
    emit sgLastMessageTimeChanged(this, m_lastMessageTime);
}

void ZKBaseChat::setLastMessageTime(const QDateTime &time)
{
    // Telling valid from invalid first spares a local-time conversion, which
    // costs a time-zone file check each, when a fresh record gets its time.
    if (time.isValid() == m_lastMessageTime.isValid() && time == m_lastMessageTime)
        return;
    m_lastMessageTime = time;
    emit sgLastMessageTimeChanged(this, m_lastMessageTime);
}

void ZKBaseChat::setUnreadCount(int count)
{
    // What a count can be is Json::toCount's; one counted up here stays inside it too.
    count = qBound(0, count, QuorvelCommon::Json::kMaxCount);
    if (count == m_unreadCount)
        return;
    m_unreadCount = count;
    emit sgUnreadCountChanged(this, m_unreadCount);
    if (count == 0 && !m_unreadMentions.isEmpty()) {
        m_unreadMentions.clear();
        emit sgUnreadMentionsChanged(this, 0);
    }
}

void ZKBaseChat::addUnreadMention(int messageId)
{
    if (m_unreadCount == 0 || m_unreadMentions.contains(messageId))
        return;
    m_unreadMentions.insert(messageId);
    emit sgUnreadMentionsChanged(this, m_unreadMentions.size());
}

bool ZKBaseChat::addUnreadMessage(int messageId)
{
    if (messageId != 0) {
        if (m_countedMessages.contains(messageId)) {
            qCInfo(lcContacts) << "message" << messageId << "of" << id() << "counted as unread already";
            return false;
        }
        m_countedMessages.insert(messageId);
    }
    setUnreadCount(m_unreadCount + 1);
    return true;
}

void ZKBaseChat::setGroupKeys(const KeyTable &keys)
{
    m_groupKeys.clear();
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        m_groupKeys.insert(it.key(), sanitized(it.value()));
}

int ZKBaseChat::maxKeyVersion() const
{
    if (m_groupKeys.isEmpty())
        return 0;
    int max = m_groupKeys.cbegin().key();
    for (auto it = m_groupKeys.cbegin(); it != m_groupKeys.cend(); ++it)
        max = std::max(max, it.key());
    return max;
}

QByteArray ZKBaseChat::lastGroupKey() const
{
    if (m_groupKeys.isEmpty())
        return QByteArray("");
    return m_groupKeys.value(maxKeyVersion()).key;
}

QByteArray ZKBaseChat::groupKey(int version) const
{
    const auto it = m_groupKeys.constFind(version);
    return it == m_groupKeys.cend() ? QByteArray() : it->key;
}

void ZKBaseChat::setGroupKey(int version, const CLDeclarations::GKData &data)
{
    m_groupKeys.insert(version, sanitized(data));
}

void ZKBaseChat::addGroupKey(int version, const QByteArray &key)
{
    if (version <= maxKeyVersion())
        return;
    if (key.isEmpty()) {
        qCWarning(lcContacts) << Q_FUNC_INFO << "empty key for version" << version << "of" << id()
                              << "ignored";
        return;
    }
    m_groupKeys.insert(version, CLDeclarations::GKData {QDateTime::currentDateTime(), true, key});
    emit sgGroupKeysGained(this);
}

int ZKBaseChat::mergeGroupKeys(const KeyTable &incoming)
{
    int gained = 0;
    for (auto it = incoming.cbegin(); it != incoming.cend(); ++it) {
        const CLDeclarations::GKData entry = sanitized(it.value());
        const auto held = m_groupKeys.constFind(it.key());
        if (held == m_groupKeys.cend()) {
            m_groupKeys.insert(it.key(), entry);
            gained += entry.valid ? 1 : 0;
            continue;
        }
        if (!held->valid) {
            if (entry.valid) {
                m_groupKeys.insert(it.key(), entry);
                ++gained;
            }
            continue;
        }
        // Held with a valid key: it stays whatever comes.
        if (entry.valid && entry.key != held->key && !m_refusedVersions.contains(it.key())) {
            m_refusedVersions.insert(it.key());
            qCWarning(lcContacts) << "a different key for version" << it.key() << "of conversation" << id()
                                  << "was refused; the held key stays";
        }
    }
    if (gained > 0)
        emit sgGroupKeysGained(this);
    return gained;
}

void ZKBaseChat::forgetGroupKeys()
{
    for (auto it = m_groupKeys.begin(); it != m_groupKeys.end(); ++it)
        it->key.fill('\0');
    m_groupKeys.clear();
    m_refusedVersions.clear();
    m_vouchedKeys.clear();
    m_writeVersion = -1;
}

void ZKBaseChat::vouchForKey(const QByteArray &keyDigest)
{
    if (!keyDigest.isEmpty())
        m_vouchedKeys.insert(keyDigest);
}

#include "moc_ZKBaseChat.cpp"
