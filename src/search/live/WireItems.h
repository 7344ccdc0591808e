#pragma once

#include "SearchTypes.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QVector>

// The texts of server message items, as the index takes them: picked out of
// history pages and live events on the GUI thread (cheap), decrypted on the
// index thread. Only plain text messages are taken: never self-destructing
// ones, files, keys, calls or system rows. An item is taken only when it
// belongs to the conversation it came for: a dialog item between the user
// and that peer, a chat item of that chat (a page cannot put texts into
// another conversation; its texts would not open with this conversation's
// key either).
namespace WireItems {

struct Item
{
    int messageId = 0;
    int authorId = 0;
    qint64 time = 0;
    QByteArray sealed; // the Base64 of the encrypted blob, as it came
    int keyVersion = 0;
};

// One conversation's items and the keys to open them, by version.
struct Batch
{
    ConversationRef conversation;
    QVector<Item> items;
    QHash<int, QByteArray> keys;
};

// The text items of a history page of the conversation.
QVector<Item> fromPage(const ConversationRef &conversation, const QJsonArray &items, int ownId);

// The conversation a live text event ("newmsg", "chat_msg") belongs to, and
// its item; an invalid conversation when it is no text of the user's.
ConversationRef conversationOfEvent(const QJsonObject &event, bool chat, int ownId);
QVector<Item> fromEvent(const ConversationRef &conversation, const QJsonObject &event, int ownId);

// Every message id of a page (of any kind), for what the page covers.
QVector<int> idsOf(const QJsonArray &items);

// Decrypts the batch: the messages whose text opens with their key version.
QVector<IndexedMessage> open(const Batch &batch);

} // namespace WireItems

Q_DECLARE_METATYPE(WireItems::Batch)
