#pragma once

#include "SearchTypes.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QVector>

#include <optional>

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
    // With signed texts read: the remembered public key of each author (the
    // own one for the user's texts) and the user's id. A text whose signed
    // block does not check out against them is not indexed (the
    // conversation shows it as not authentic).
    bool checkSigned = false;
    int ownId = 0;
    QHash<int, QByteArray> authorKeys;
};

// Of a page, no more items are looked at than twice the number asked for:
// a server that sends more (or the same message again under new ids) adds no
// more than that per page, and the window's thread never reads a page of any
// size. A server adds the newest messages to an answer for older ones at most
// (two, as the real ones do), well within that.
int itemsLookedAt(int asked);

// The items of a page asked for (count messages before the message before;
// before 0: the newest): of the first itemsLookedAt(count) items, those whose
// id is below before (any id when before is 0).
QJsonArray askedPart(const QJsonArray &items, int before, int count);

// The text items of a history page of the conversation, of its first maxItems items.
QVector<Item> fromPage(const ConversationRef &conversation, const QJsonArray &items, int ownId, int maxItems);

// The conversation a live text event ("newmsg", "chat_msg") belongs to, and
// its item; an invalid conversation when it is no text of the user's.
ConversationRef conversationOfEvent(const QJsonObject &event, bool chat, int ownId);
QVector<Item> fromEvent(const ConversationRef &conversation, const QJsonObject &event, int ownId);

// Every message id of a page (of any kind), for what the page covers.
// Ids, authors, recipients, chats and key versions are read with the one
// checked reader (common/Json.h): an item whose id is "+9000" or " 9001",
// which no conversation shows, is not taken.
QVector<int> idsOf(const QJsonArray &items);

// Decrypts the batch: the messages whose text opens with their key version.
QVector<IndexedMessage> open(const Batch &batch);
// The same for one item of the batch.
std::optional<IndexedMessage> openItem(const Batch &batch, const Item &item);

} // namespace WireItems

Q_DECLARE_METATYPE(WireItems::Batch)
