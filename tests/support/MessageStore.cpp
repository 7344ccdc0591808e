/*
 * Keeps dialog and group-chat messages in one list and answers history, unread and last-time
 * queries by scanning it. Additions go through append(), which hands out rising ids, so list order
 * is id order and a backward scan meets the newest message first. A chatId of 0 marks a dialog
 * message. Clearing a history deletes nothing: it notes the highest id given out so far for one
 * viewer, and that viewer's pages skip everything up to it. item() builds the JSON one viewer
 * sees.
 */
#include "MessageStore.h"

#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>

namespace TestSupport {

namespace {
constexpr int kLargestPage = 100;
constexpr int kDefaultPage = 10;
} // namespace

const StoredMessage &MessageStore::addDialogMessage(int from, int to, const QString &type,
                                                    const QString &text, int keyVersion)
{
    // The values follow the field order of StoredMessage, so a new field there must be matched
    // here. The zeros for id and time are placeholders that append() fills in.
    return append({0, type, from, to, 0, text, keyVersion, 0, {}, 0, {}});
}

const StoredMessage &MessageStore::addChatMessage(int chatId, int from, const QString &text, int keyVersion)
{
    return append({0, QStringLiteral("msg"), from, 0, chatId, text, keyVersion, 0, {}, 0, {}});
}

const StoredMessage &MessageStore::addRawDialogItem(int from, int to, const QJsonObject &raw)
{
    // The type is copied out of raw so that checks on the stored type, as in startSelfDestruct(),
    // also work for raw items. The other raw members take effect only when item() merges them.
    StoredMessage message {0, raw.value("type").toString(), from, to, 0, {}, 0, 0, {}, 0, raw};
    return append(message);
}

const StoredMessage &MessageStore::addRawChatItem(int chatId, int from, const QJsonObject &raw)
{
    StoredMessage message {0, raw.value("type").toString(), from, 0, chatId, {}, 0, 0, {}, 0, raw};
    return append(message);
}

// Only the time changes, not the place in the list, so paging and lastDialogTime() still follow
// arrival order even when an older time is set on a newer message.
bool MessageStore::setTime(int id, qint64 time)
{
    for (StoredMessage &message : m_messages) {
        if (message.id == id) {
            message.time = time;
            return true;
        }
    }
    return false;
}

const StoredMessage *MessageStore::startSelfDestruct(int id, int reader)
{
    for (StoredMessage &message : m_messages) {
        if (message.id != id)
            continue;
        if (message.chatId != 0 || message.type != QLatin1String("msg_sd") || message.to != reader)
            return nullptr;
        // A second reveal keeps the first start time, so the time_passed computed in item() goes
        // on counting instead of beginning again.
        if (message.sdStartedAt == 0)
            message.sdStartedAt = QDateTime::currentSecsSinceEpoch();
        return &message;
    }
    return nullptr;
}

const StoredMessage &MessageStore::append(StoredMessage message)
{
    message.id = m_nextId++;
    message.time = QDateTime::currentSecsSinceEpoch();
    m_messages.append(message);
    // The reference points into m_messages, so callers should not keep it past the next change to
    // the list.
    return m_messages.constLast();
}

// Matches both directions: users 3 and 7 get the same dialog whichever is passed first.
bool MessageStore::inDialog(const StoredMessage &message, int userA, int userB)
{
    return message.chatId == 0
        && ((message.from == userA && message.to == userB) || (message.from == userB && message.to == userA));
}

template<class Match> QList<StoredMessage> MessageStore::page(Match match, int beforeId, int count) const
{
    // A count of 0 or less becomes 10, and 250 is cut to 100.
    if (count <= 0)
        count = kDefaultPage;
    count = std::min(count, kLargestPage);
    QList<StoredMessage> result;
    for (auto it = m_messages.crbegin(); it != m_messages.crend() && result.size() < count; ++it) {
        // beforeId itself is excluded, so the last id of one page can be passed to get the next:
        // with ids 1 to 30, beforeId 21 and count 10 give 20 down to 11. Messages that fail the
        // match do not use up the count.
        if ((beforeId <= 0 || it->id < beforeId) && match(*it))
            result.append(*it);
    }
    return result;
}

bool MessageStore::removeDialogMessage(int id, int party, StoredMessage *removed)
{
    for (int i = 0; i < m_messages.size(); ++i) {
        const StoredMessage &message = m_messages.at(i);
        if (message.id != id)
            continue;
        // Ids are unique, so a hit in a group chat or in a dialog of other users ends the search
        // with nothing removed.
        if (message.chatId != 0 || (message.from != party && message.to != party))
            return false;
        *removed = m_messages.takeAt(i);
        return true;
    }
    return false;
}

void MessageStore::clearDialogFor(int viewer, int other)
{
    // m_nextId - 1 is the newest id handed out. After five messages 5 is stored, and message 6
    // shows up again. The pair is ordered, so the other party's view is unaffected.
    m_dialogClearedUpTo.insert(qMakePair(viewer, other), m_nextId - 1);
}

QList<StoredMessage> MessageStore::dialogHistory(int userA, int userB, int beforeId, int count) const
{
    // The order of the users matters here, unlike in inDialog(): userA is the viewer whose clear
    // mark applies. Without a mark the value is 0, and as ids start at 1 nothing is hidden.
    const int cleared = m_dialogClearedUpTo.value(qMakePair(userA, userB));
    return page([=](const StoredMessage &m) { return inDialog(m, userA, userB) && m.id > cleared; }, beforeId,
                count);
}

QList<StoredMessage> MessageStore::chatHistory(int chatId, int beforeId, int count, int viewer) const
{
    const int clearedUpTo = m_chatClearedUpTo.value(qMakePair(chatId, viewer), 0);
    return page([=](const StoredMessage &m) { return m.chatId == chatId && m.id > clearedUpTo; }, beforeId,
                count);
}

const StoredMessage *MessageStore::message(int id) const
{
    for (const StoredMessage &stored : m_messages) {
        if (stored.id == id)
            return &stored;
    }
    return nullptr;
}

// Works for dialogs and chats alike and does not check who asks, unlike removeDialogMessage().
std::optional<StoredMessage> MessageStore::removeMessage(int id)
{
    for (int i = 0; i < m_messages.size(); ++i) {
        if (m_messages.at(i).id == id)
            return m_messages.takeAt(i);
    }
    return std::nullopt;
}

void MessageStore::removeChatMessages(int chatId)
{
    // Clear marks of the chat stay behind. They cannot hide later messages, even if the chat id is
    // used again, because message ids keep rising. chatId must not be 0, the value that dialog
    // messages carry.
    m_messages.erase(std::remove_if(m_messages.begin(), m_messages.end(),
                                    [chatId](const StoredMessage &m) { return m.chatId == chatId; }),
                     m_messages.end());
}

void MessageStore::clearChatHistoryFor(int chatId, int viewer)
{
    m_chatClearedUpTo.insert(qMakePair(chatId, viewer), m_nextId - 1);
}

QList<StoredMessage> MessageStore::markDialogRead(int reader, int other, const QList<int> &ids)
{
    QList<StoredMessage> marked;
    for (StoredMessage &message : m_messages) {
        // Messages already read are skipped, so a repeated call returns an empty list.
        if (message.chatId == 0 && message.to == reader && message.from == other
            && (ids.isEmpty() || ids.contains(message.id)) && !message.readers.contains(reader)) {
            message.readers.insert(reader);
            marked.append(message);
        }
    }
    return marked;
}

QList<StoredMessage> MessageStore::markChatRead(int reader, int chatId, const QList<int> &ids)
{
    QList<StoredMessage> marked;
    for (StoredMessage &message : m_messages) {
        if (message.chatId == chatId && message.from != reader && (ids.isEmpty() || ids.contains(message.id))
            && !message.readers.contains(reader)) {
            message.readers.insert(reader);
            marked.append(message);
        }
    }
    return marked;
}

QHash<int, int> MessageStore::unreadDialogs(int reader) const
{
    QHash<int, int> counts;
    for (const StoredMessage &message : m_messages) {
        // Messages a user sent to themselves do not count as unread.
        if (message.chatId == 0 && message.to == reader && message.from != reader
            && !message.readers.contains(reader))
            ++counts[message.from];
    }
    return counts;
}

int MessageStore::unreadDialog(int reader, int other) const
{
    return unreadDialogs(reader).value(other);
}

int MessageStore::unreadChat(int reader, int chatId) const
{
    return int(std::count_if(m_messages.cbegin(), m_messages.cend(), [=](const StoredMessage &m) {
        return m.chatId == chatId && m.from != reader && !m.readers.contains(reader);
    }));
}

qint64 MessageStore::lastDialogTime(int userA, int userB) const
{
    for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it) {
        // The clear marks are not consulted, so a dialog keeps its last time after a viewer has
        // cleared it.
        if (inDialog(*it, userA, userB))
            return it->time;
    }
    return 0;
}

qint64 MessageStore::lastChatTime(int chatId) const
{
    for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it) {
        if (it->chatId == chatId)
            return it->time;
    }
    return 0;
}

QJsonObject MessageStore::item(const StoredMessage &message, int viewer)
{
    // Read means: the viewer has read it, or, for the viewer's own message, a recipient has.
    const bool read = message.from == viewer ? !message.readers.isEmpty() : message.readers.contains(viewer);
    // A chat message has no single recipient, so "to" is filled with the viewer.
    QJsonObject json {{"msg_id", message.id},         {"type", message.type},
                      {"from", message.from},         {"to", message.chatId == 0 ? message.to : viewer},
                      {"msg", message.text},          {"key_version", message.keyVersion},
                      {"receivedtime", message.time}, {"readed", read ? 1 : 0}};
    if (message.chatId != 0)
        json.insert("chat_id", message.chatId);
    if (message.type == QLatin1String("msg_sd") && message.chatId == 0) {
        // Text that is not a JSON object yields an empty object here, and "msg" then holds only
        // the members inserted below.
        QJsonObject sealed = QJsonDocument::fromJson(message.text.toUtf8()).object();
        if (message.sdStartedAt != 0) {
            // A revealed self-destructing message carries the time used up so far.
            sealed.insert("time_passed", QDateTime::currentSecsSinceEpoch() - message.sdStartedAt);
            json.insert("type", "msg_sd_started");
        } else if (viewer != message.from) {
            // The recipient gets the text only by revealing it ("showSDMsg").
            sealed.insert("text", QString());
        }
        json.insert("msg", QString::fromUtf8(QJsonDocument(sealed).toJson(QJsonDocument::Compact)));
    }
    // Merged last so that the item's own members win: a raw "msg_id" replaces the assigned one in
    // the JSON, while the stored id stays as it was.
    for (auto it = message.raw.constBegin(); it != message.raw.constEnd(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

} // namespace TestSupport
