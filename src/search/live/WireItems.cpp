#include "WireItems.h"

#include "Json.h"
#include "ZK_Crypt.h"

namespace WireItems {

namespace Json = QuorvelCommon::Json;

namespace {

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
    Item taken;
    taken.messageId = Json::toInt(item.value(QLatin1String("msg_id")));
    taken.authorId = Json::toInt(item.value(QLatin1String("from")));
    const QDateTime time = Json::toDateTime(item.value(QLatin1String("receivedtime")));
    const QJsonValue text = item.value(QLatin1String("msg"));
    if (taken.messageId < 1 || taken.authorId < 1 || !time.isValid() || !text.isString())
        return std::nullopt;
    if (conversation.kind == ConversationRef::Kind::Dialog) {
        const int peer = conversation.id;
        const QJsonValue toValue = item.value(QLatin1String("to"));
        const int to = Json::toInt(toValue);
        const bool fromUs = taken.authorId == ownId;
        if (!fromUs && taken.authorId != peer)
            return std::nullopt;
        // Who it went to, when the item says: the other one of the two.
        if (!toValue.isUndefined() && to != (fromUs ? peer : ownId))
            return std::nullopt;
        if (item.contains(QLatin1String("chat_id")))
            return std::nullopt;
    } else {
        const QJsonValue chat = item.value(QLatin1String("chat_id"));
        if (!chat.isUndefined() && Json::toInt(chat) != conversation.id)
            return std::nullopt;
    }
    taken.time = time.toSecsSinceEpoch();
    taken.sealed = text.toString().toLatin1();
    taken.keyVersion = Json::toInt(item.value(QLatin1String("key_version")));
    return taken;
}

} // namespace

QVector<Item> fromPage(const ConversationRef &conversation, const QJsonArray &items, int ownId)
{
    QVector<Item> taken;
    if (!conversation.isValid())
        return taken;
    for (const QJsonValue &value : items) {
        if (value.isObject()) {
            if (std::optional<Item> item = itemOf(conversation, value.toObject(), ownId, false))
                taken.append(*item);
        }
    }
    return taken;
}

ConversationRef conversationOfEvent(const QJsonObject &event, bool chat, int ownId)
{
    if (chat) {
        const std::optional<int> id = Json::toId(event.value(QLatin1String("chat_id")));
        return id ? ConversationRef {ConversationRef::Kind::Chat, *id} : ConversationRef {};
    }
    const int from = Json::toInt(event.value(QLatin1String("from")));
    const int to = Json::toInt(event.value(QLatin1String("to")));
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

QVector<int> idsOf(const QJsonArray &items)
{
    QVector<int> ids;
    for (const QJsonValue &value : items) {
        const int id = Json::toInt(value.toObject().value(QLatin1String("msg_id")));
        if (id > 0)
            ids.append(id);
    }
    return ids;
}

QVector<IndexedMessage> open(const Batch &batch)
{
    QVector<IndexedMessage> messages;
    messages.reserve(batch.items.size());
    for (const Item &item : batch.items) {
        const QByteArray key = batch.keys.value(item.keyVersion);
        if (key.isEmpty())
            continue;
        const QByteArray clear = ZK_Crypt::decrypt(QByteArray::fromBase64(item.sealed), key);
        const int end = clear.indexOf('\0');
        const QString text = QString::fromUtf8(end < 0 ? clear : clear.left(end));
        if (text.isEmpty())
            continue;
        messages.append({batch.conversation, item.messageId, item.authorId, item.time, text});
    }
    return messages;
}

} // namespace WireItems
