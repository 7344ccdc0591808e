#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

namespace TestSupport {

struct StoredMessage
{
    int id = 0;
    QString type; // "msg" or "msg_sd"
    int from = 0;
    int to = 0; // the recipient of a dialog message
    int chatId = 0; // the chat of a group-chat message
    QString text; // as the sender sent it: ciphertext, or the JSON text of a self-destructing message
    int keyVersion = 0;
    qint64 time = 0; // seconds since the epoch
    QSet<int> readers;
    qint64 sdStartedAt = 0; // when the recipient revealed a self-destructing message
    QJsonObject raw; // an item stored as a test gave it (any kind, any values)
};

// Every dialog and group-chat message, numbered in arrival order, with the
// read marks of their recipients.
class MessageStore
{
public:
    const StoredMessage &addDialogMessage(int from, int to, const QString &type, const QString &text,
                                          int keyVersion);
    const StoredMessage &addChatMessage(int chatId, int from, const QString &text, int keyVersion);
    // Test hook: an item of any kind and values, numbered and timed like the
    // others; its own members override the stored ones.
    const StoredMessage &addRawDialogItem(int from, int to, const QJsonObject &raw);
    const StoredMessage &addRawChatItem(int chatId, int from, const QJsonObject &raw);
    // Seeding hook: the message was received at that time (seconds since the
    // epoch); false for an unknown id.
    bool setTime(int id, qint64 time);
    // The recipient revealed a self-destructing dialog message: null when the
    // id is no such message to that reader.
    const StoredMessage *startSelfDestruct(int id, int reader);

    // A dialog message removed for both parties; false when the id is no
    // message of a dialog of party. The removed message goes to removed.
    bool removeDialogMessage(int id, int party, StoredMessage *removed);
    // The dialog's messages so far leave the viewer's history pages.
    void clearDialogFor(int viewer, int other);

    // Up to count messages older than beforeId (all when beforeId is 0), newest
    // first, as userA sees them.
    QList<StoredMessage> dialogHistory(int userA, int userB, int beforeId, int count) const;
    // viewer, when not 0: what that member cleared is left out.
    QList<StoredMessage> chatHistory(int chatId, int beforeId, int count, int viewer = 0) const;

    // Marks the messages of ids that reader received; returns those newly marked.
    // An empty list marks the whole conversation, as the clients' "mark as read" asks.
    QList<StoredMessage> markDialogRead(int reader, int other, const QList<int> &ids);
    QList<StoredMessage> markChatRead(int reader, int chatId, const QList<int> &ids);

    QHash<int, int> unreadDialogs(int reader) const; // sender id -> count
    int unreadDialog(int reader, int other) const;
    int unreadChat(int reader, int chatId) const;
    qint64 lastDialogTime(int userA, int userB) const;
    qint64 lastChatTime(int chatId) const;

    // The message of that id; null when there is none (any more).
    const StoredMessage *message(int id) const;
    // Removes one message; a copy of it, or nothing for an unknown id.
    std::optional<StoredMessage> removeMessage(int id);
    void removeChatMessages(int chatId);
    // The member's history of the chat is empty from now on (for that member only).
    void clearChatHistoryFor(int chatId, int viewer);

    // The message item as the viewer sees it in a history page or a live event.
    static QJsonObject item(const StoredMessage &message, int viewer);

private:
    const StoredMessage &append(StoredMessage message);
    static bool inDialog(const StoredMessage &message, int userA, int userB);
    template<class Match> QList<StoredMessage> page(Match match, int beforeId, int count) const;

    // (viewer, other) -> the newest id of the dialog the viewer deleted the history up to.
    QHash<QPair<int, int>, int> m_dialogClearedUpTo;
    QList<StoredMessage> m_messages;
    int m_nextId = 1;
    QHash<QPair<int, int>, int> m_chatClearedUpTo; // (chat, member) -> last id cleared
};

} // namespace TestSupport
