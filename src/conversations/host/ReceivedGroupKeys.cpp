#include "ReceivedGroupKeys.h"

#include "Json.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "conversations_host_logging.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Json = QuorvelCommon::Json;

namespace {

CLDeclarations::GKData unwrapped(const QJsonValue &entry, const ZK_Crypt &crypt)
{
    const QJsonObject object = entry.toObject();
    CLDeclarations::GKData data;
    data.date = Json::toDateTime(object.value(QLatin1String("date")));
    data.key = crypt.decodeGroupKey(Json::toString(object.value(QLatin1String("key"))).toLocal8Bit());
    data.valid = !data.key.isEmpty();
    return data;
}

} // namespace

ZKBaseChat::KeyTable ReceivedGroupKeys::read(const QJsonValue &keys, const ZK_Crypt &crypt, bool arrayForm)
{
    ZKBaseChat::KeyTable table;
    const QJsonObject object = keys.toObject();
    if (!object.isEmpty()) {
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            bool ok = false;
            const int version = it.key().toInt(&ok);
            if (!ok) {
                qCWarning(lcConversationHost) << "handed-over key with the version" << it.key() << "skipped";
                continue;
            }
            table.insert(version, unwrapped(it.value(), crypt));
        }
    } else if (arrayForm) {
        const QJsonArray array = keys.toArray();
        for (int version = 0; version < array.size(); ++version)
            table.insert(version, unwrapped(array.at(version), crypt));
    }
    return table;
}

namespace {

// The carried versions that unwrap; a hand-over adds nothing it cannot open.
ZKBaseChat::KeyTable unwrappedOnly(const ZKBaseChat::KeyTable &carried, const ZKBaseChat &record)
{
    ZKBaseChat::KeyTable table;
    for (auto it = carried.constBegin(); it != carried.constEnd(); ++it) {
        if (it->valid)
            table.insert(it.key(), it.value());
        else
            qCInfo(lcConversationHost) << "handed-over key version" << it.key() << "for conversation"
                                       << record.id() << "does not unwrap";
    }
    return table;
}

} // namespace

bool ReceivedGroupKeys::applyToDialog(ZK_User *contact, const QJsonObject &event, const ZK_Crypt &crypt)
{
    if (!contact)
        return false;
    const ZKBaseChat::KeyTable carried = read(event.value(QLatin1String("keys")), crypt, true);
    return contact->mergeGroupKeys(unwrappedOnly(carried, *contact)) > 0;
}

bool ReceivedGroupKeys::applyToChat(ZK_Chat *chat, const QJsonObject &event, const ZK_Crypt &crypt)
{
    if (!chat)
        return false;
    const ZKBaseChat::KeyTable carried = read(event.value(QLatin1String("keys")), crypt, false);
    return chat->mergeGroupKeys(unwrappedOnly(carried, *chat)) > 0;
}
