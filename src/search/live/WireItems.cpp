/*
 * Picks text messages out of the server's JSON and later opens them with the keys of their batch.
 * Pages and live events share one check, itemOf, which refuses an item that lacks a needed field
 * or names another conversation. The result still holds the sealed text; open decrypts it once
 * WireIndexer has added keys. An item that cannot be used is left out without an error, so callers
 * may get fewer results than they gave items.
 */
#include "WireItems.h"

#include "Json.h"
#include "SignedBlock.h"
#include "ZK_Crypt.h"

#include <algorithm>

namespace WireItems {

namespace Json = QuorvelCommon::Json;

namespace {

// An item without a type counts as text only when live; in a history page it has to say "msg". The
// word "newmsg" is likewise taken from live events alone.
bool isText(const QJsonObject &item, bool live)
{
    const QJsonValue type = item.value(QLatin1String("type"));
    if (type.isUndefined())
        return live;
    const QString word = type.toString();
    return word == QLatin1String("msg") || (live && word == QLatin1String("newmsg"));
}

// The item of the conversation, or nothing.
std::optional<Item> itemOf(const ConversationRef &conversation, const QJsonObject &item, int ownId, bool live)
{
    if (!isText(item, live))
        return std::nullopt;
    const std::optional<int> messageId = Json::toId(item.value(QLatin1String("msg_id")));
    const std::optional<int> authorId = Json::toId(item.value(QLatin1String("from")));
    const int keyVersion = Json::keyVersionOf(item.value(QLatin1String("key_version")));
    const QDateTime time = Json::toDateTime(item.value(QLatin1String("receivedtime")));
    const QJsonValue text = item.value(QLatin1String("msg"));
    if (!messageId || !authorId || keyVersion < 0 || !time.isValid() || !text.isString())
        return std::nullopt;
    // In a dialog the author must be one of the two sides and the receiver, if named, the other.
    // With own id 7 and peer 12, an item from 12 passes with to 7 or no to at all, and one from 7
    // only with to 12 or none. A to that is no id compares unequal and is refused.
    if (conversation.kind == ConversationRef::Kind::Dialog) {
        const int peer = conversation.id;
        const bool fromUs = *authorId == ownId;
        if (!fromUs && *authorId != peer)
            return std::nullopt;
        // Who it went to, when the item says: the other one of the two.
        const QJsonValue to = item.value(QLatin1String("to"));
        if (!to.isUndefined() && Json::toId(to) != std::optional<int>(fromUs ? peer : ownId))
            return std::nullopt;
        if (item.contains(QLatin1String("chat_id")))
            return std::nullopt;
    } else {
        // A chat item may leave out chat_id and then belongs to the conversation the caller named;
        // a different one is refused.
        const QJsonValue chat = item.value(QLatin1String("chat_id"));
        if (!chat.isUndefined() && Json::toId(chat) != std::optional<int>(conversation.id))
            return std::nullopt;
    }
    Item taken;
    taken.messageId = *messageId;
    taken.authorId = *authorId;
    taken.time = time.toSecsSinceEpoch();
    // Still base64, which is plain ASCII, so Latin-1 loses nothing; openItem decodes it.
    taken.sealed = text.toString().toLatin1();
    taken.keyVersion = keyVersion;
    return taken;
}

} // namespace

// Asked for 50 gives 100; zero or less counts as 1 and gives 2.
int itemsLookedAt(int asked)
{
    return 2 * std::max(asked, 1);
}

// The bound before is exclusive, and 0 or less means no bound. With before 500 and count 50, the
// first 100 items are looked at, id 499 stays and id 500 goes. Items without a valid id are
// dropped, and the result can hold more than count items.
QJsonArray askedPart(const QJsonArray &items, int before, int count)
{
    QJsonArray part;
    const int end = std::min(int(items.size()), itemsLookedAt(count));
    for (int index = 0; index < end; ++index) {
        const QJsonValue value = items.at(index);
        const std::optional<int> id = Json::toId(value.toObject().value(QLatin1String("msg_id")));
        if (id && (before <= 0 || *id < before))
            part.append(value);
    }
    return part;
}

QVector<Item> fromPage(const ConversationRef &conversation, const QJsonArray &items, int ownId, int maxItems)
{
    QVector<Item> taken;
    if (!conversation.isValid())
        return taken;
    // Limits the items looked at, not those taken, so refused items use up the allowance too.
    const int end = std::min(int(items.size()), maxItems);
    for (int index = 0; index < end; ++index) {
        const QJsonValue value = items.at(index);
        if (value.isObject()) {
            if (std::optional<Item> item = itemOf(conversation, value.toObject(), ownId, false))
                taken.append(*item);
        }
    }
    return taken;
}

// Gives the default reference when the event names no usable chat or does not have us on one side,
// and fromEvent then returns nothing for an invalid one. A message to oneself takes the first
// branch and becomes the dialog with the own id.
ConversationRef conversationOfEvent(const QJsonObject &event, bool chat, int ownId)
{
    if (chat) {
        const std::optional<int> id = Json::toId(event.value(QLatin1String("chat_id")));
        return id ? ConversationRef {ConversationRef::Kind::Chat, *id} : ConversationRef {};
    }
    const int from = Json::toIdOrZero(event.value(QLatin1String("from")));
    const int to = Json::toIdOrZero(event.value(QLatin1String("to")));
    if (from == ownId && to > 0)
        return {ConversationRef::Kind::Dialog, to};
    if (to == ownId && from > 0)
        return {ConversationRef::Kind::Dialog, from};
    return {};
}

QVector<Item> fromEvent(const ConversationRef &conversation, const QJsonObject &event, int ownId)
{
    QVector<Item> taken;
    if (!conversation.isValid())
        return taken;
    if (std::optional<Item> item = itemOf(conversation, event, ownId, true))
        taken.append(*item);
    return taken;
}

// Takes ids whatever the item's type, unlike fromPage, so messages that are no texts are included
// as well.
QVector<int> idsOf(const QJsonArray &items)
{
    QVector<int> ids;
    for (const QJsonValue &value : items) {
        if (const std::optional<int> id = Json::toId(value.toObject().value(QLatin1String("msg_id"))))
            ids.append(*id);
    }
    return ids;
}

// The signed fields have to match the item's author, conversation and key version and the digest
// of the key that opened it. Without these comparisons a valid signature could be carried over to
// another message's setting. The signature itself is checked last, only when all fields agree.
static bool signedBlockHolds(const Batch &batch, const Item &item, const QByteArray &key,
                             const QByteArray &visible, const QByteArray &afterZero)
{
    const SignedBlock::Read read = SignedBlock::decode(afterZero);
    if (read.kind == SignedBlock::Read::Kind::None)
        return true;
    if (read.kind == SignedBlock::Read::Kind::Broken)
        return false;
    const QString conversation = batch.conversation.kind == ConversationRef::Kind::Chat
        ? SignedBlock::chatConversation(batch.conversation.id)
        : SignedBlock::dialogConversation(batch.ownId, batch.conversation.id);
    return read.fields.sender == item.authorId && read.fields.conversation == conversation
        && read.fields.keyVersion == item.keyVersion && read.fields.keyDigest == ZK_Crypt::keyDigest(key)
        && ZK_Crypt::verifyPss(SignedBlock::signedBytes(visible, read.fields), read.signature,
                               batch.authorKeys.value(item.authorId));
}

std::optional<IndexedMessage> openItem(const Batch &batch, const Item &item)
{
    const QByteArray key = batch.keys.value(item.keyVersion);
    if (key.isEmpty())
        return std::nullopt;
    const QByteArray clear = ZK_Crypt::decrypt(QByteArray::fromBase64(item.sealed), key);
    QByteArray visible;
    QByteArray afterZero;
    // Only the visible part becomes searchable text; what follows it serves the signature check
    // alone.
    SignedBlock::split(clear, &visible, &afterZero);
    const QString text = QString::fromUtf8(visible);
    if (text.isEmpty())
        return std::nullopt;
    // Both conditions matter: the check runs only in a batch that addAuthorKeys prepared, and only
    // when something follows the visible text.
    if (batch.checkSigned && !afterZero.isEmpty() && !signedBlockHolds(batch, item, key, visible, afterZero))
        return std::nullopt;
    return IndexedMessage {batch.conversation, item.messageId, item.authorId, item.time, text};
}

// Keeps the order of the batch; items without a key, without text or with a failed check are
// skipped.
QVector<IndexedMessage> open(const Batch &batch)
{
    QVector<IndexedMessage> messages;
    messages.reserve(batch.items.size());
    for (const Item &item : batch.items) {
        if (std::optional<IndexedMessage> message = openItem(batch, item))
            messages.append(std::move(*message));
    }
    return messages;
}

} // namespace WireItems
