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

bool ReceivedGroupKeys::applyToDialog(ZK_User *contact, const QJsonObject &event, const ZK_Crypt &crypt)
{
    if (!contact)
        return false;
    const ZKBaseChat::KeyTable carried = read(event.value(QLatin1String("keys")), crypt, true);
    const ZKBaseChat::KeyTable &held = contact->groupKeys();
    ZKBaseChat::KeyTable table;
    bool anyUnwrapped = false;
    for (auto it = carried.constBegin(); it != carried.constEnd(); ++it) {
        if (it->valid) {
            table.insert(it.key(), it.value());
            anyUnwrapped = true;
        } else if (held.value(it.key()).valid) {
            table.insert(it.key(), held.value(it.key()));
        }
    }
    if (!anyUnwrapped) {
        if (!carried.isEmpty())
            qCWarning(lcConversationHost) << "keys handed over for the dialog with" << contact->id()
                                          << "do not unwrap; the held keys stay";
        return false;
    }
    contact->setGroupKeys(table);
    return true;
}

bool ReceivedGroupKeys::applyToChat(ZK_Chat *chat, const QJsonObject &event, const ZK_Crypt &crypt)
{
    if (!chat)
        return false;
    const ZKBaseChat::KeyTable carried = read(event.value(QLatin1String("keys")), crypt, false);
    bool stored = false;
    for (auto it = carried.constBegin(); it != carried.constEnd(); ++it) {
        if (!it->valid) {
            qCWarning(lcConversationHost)
                << "key version" << it.key() << "handed over for the chat" << chat->id() << "does not unwrap";
            continue;
        }
        chat->setGroupKey(it.key(), it.value());
        stored = true;
    }
    return stored;
}
