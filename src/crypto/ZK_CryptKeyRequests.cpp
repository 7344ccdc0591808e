#include "ZK_Crypt.h"

#include "ContactList.h"
#include "Json.h"
#include "OsslHandles.h"
#include "ZK_Chat.h"
#include "ZK_User.h"
#include "crypto_logging.h"

#include <QJsonObject>

using namespace QuorvelCrypto;
namespace Json = QuorvelCommon::Json;

namespace {

int intOf(const QJsonObject &message, const char *key)
{
    return Json::toInt(message.value(QLatin1String(key)));
}

// "group_keys" member names are the version in decimal followed by two more
// characters; anything unreadable is version 0.
int versionOf(const QString &memberName)
{
    if (memberName.size() <= 2)
        return 0;
    bool ok = false;
    const int version = memberName.left(memberName.size() - 2).toInt(&ok);
    return ok ? version : 0;
}

} // namespace

ContactList *ZK_Crypt::contacts()
{
    if (!m_contacts)
        m_contacts = ContactList::getInstance();
    return m_contacts;
}

int ZK_Crypt::nextTaskId() const
{
    return m_tasks.empty() ? 1 : m_tasks.rbegin()->first + 1;
}

bool ZK_Crypt::hasTask(int taskId) const
{
    return m_tasks.count(taskId) != 0;
}

int ZK_Crypt::postTask(std::function<void()> task, QObject *context)
{
    const int taskId = nextTaskId();
    m_tasks[taskId] = Task {std::move(task), QPointer<QObject>(context), context != nullptr};
    return taskId;
}

void ZK_Crypt::runTask(int taskId)
{
    const auto found = m_tasks.find(taskId);
    if (found == m_tasks.end())
        return;
    const Task task = std::move(found->second);
    m_tasks.erase(found);
    if (task.guarded && !task.context) {
        qCDebug(lcCrypto) << "task" << taskId << "dropped: its requester is gone";
        return;
    }
    if (task.run)
        task.run();
}

void ZK_Crypt::requestFor(const ZKModelAbstract *record, void (ZK_Crypt::*signal)(int, int),
                          std::function<void()> done, QObject *context)
{
    if (!record) {
        qCWarning(lcCrypto) << "key request without a user or chat";
        return;
    }
    const int taskId = postTask(std::move(done), context);
    emit(this->*signal)(record->id(), taskId);
}

void ZK_Crypt::getPublicKey(ZK_User *user, std::function<void()> done, QObject *context)
{
    requestFor(user, &ZK_Crypt::sgGetPublicKey, std::move(done), context);
}

void ZK_Crypt::getPublicKeys(const QVector<int> &userIds, std::function<void()> done, QObject *context)
{
    const int taskId = postTask(std::move(done), context);
    emit sgGetPublicKeys(userIds, taskId);
}

void ZK_Crypt::getGroupKey(ZK_User *user, std::function<void()> done, QObject *context)
{
    requestFor(user, &ZK_Crypt::sgGetGroupKey, std::move(done), context);
}

void ZK_Crypt::getChatKey(ZK_Chat *chat, std::function<void()> done, QObject *context)
{
    requestFor(chat, &ZK_Crypt::sgGetChatKey, std::move(done), context);
}

void ZK_Crypt::gotPublicKey(QJsonObject *message)
{
    if (!message)
        return;
    if (ZK_User *user = contacts()->findUserById(intOf(*message, "user_id")))
        user->setPublicKey(Json::toString(message->value(QLatin1String("public_key"))).toLocal8Bit());
    runTask(intOf(*message, "action_id"));
}

void ZK_Crypt::gotPublicKeys(QJsonObject *message)
{
    qCInfo(lcCrypto) << "gotPublicKeys(QJsonObject*)";
    if (!message)
        return;
    const QJsonObject payload = message->value(QLatin1String("payload")).toObject();
    // QJsonObject keeps its members sorted by name.
    for (auto it = payload.constBegin(); it != payload.constEnd(); ++it) {
        if (ZK_User *user = contacts()->findUserById(it.key().toInt()))
            user->setPublicKey(Json::toString(it.value()).toLocal8Bit());
    }
    runTask(intOf(*message, "action_id"));
}

void ZK_Crypt::gotGroupKey(QJsonObject *message)
{
    if (!message)
        return;
    ContactList *store = contacts();
    const int yourId = intOf(*message, "your_id");
    const int from = intOf(*message, "from");
    const int userId = intOf(*message, "user_id");
    const int chatId = intOf(*message, "chat_id");
    if (!store->isMyId(from) && !store->isMyId(yourId)) {
        qCInfo(lcCrypto) << "group_key for someone else dropped, from" << from << "your_id" << yourId;
        return;
    }

    ZKBaseChat *target = nullptr;
    ZK_Chat *chat = nullptr;
    if (userId != 0)
        target = store->findUserById(userId);
    if (!target) {
        chat = store->findChatById(chatId);
        target = chat;
    }

    // The answer is the conversation's whole key table. A version that does
    // not unwrap keeps the valid key already held for it.
    ZKBaseChat::KeyTable keys;
    const ZKBaseChat::KeyTable held = target ? target->groupKeys() : ZKBaseChat::KeyTable();
    const QJsonObject groupKeys = message->value(QLatin1String("group_keys")).toObject();
    for (auto it = groupKeys.constBegin(); it != groupKeys.constEnd(); ++it) {
        const QJsonObject version = it.value().toObject();
        CLDeclarations::GKData entry;
        entry.key = decodeGroupKey(version.value(QLatin1String("group_key")).toString().toLocal8Bit());
        entry.valid = !entry.key.isEmpty();
        entry.date = Json::toDateTime(version.value(QLatin1String("gdate")));
        const int number = versionOf(it.key());
        if (!entry.valid) {
            if (keys.value(number).valid)
                continue;
            if (held.value(number).valid) {
                qCWarning(lcCrypto) << "group_key version" << number << "does not unwrap, the held key stays";
                keys.insert(number, held.value(number));
                continue;
            }
        }
        keys.insert(number, entry);
    }

    bool usable = false;
    int nextVersion = 0;
    if (target) {
        target->setGroupKeys(keys);
        const int newest = target->maxKeyVersion();
        const auto entry = target->groupKeys().constFind(newest);
        usable = entry != target->groupKeys().constEnd() && entry->valid;
        nextVersion = target->groupKeys().isEmpty() ? 0 : newest + 1;
    }

    if (userId == 0 && usable && chat)
        emit chat->sgUnblockPanel();

    if (userId != 0 && !usable) {
        const QByteArray myPublicKey
            = Json::toString(message->value(QLatin1String("my_pub_key"))).toLocal8Bit();
        const QByteArray userPublicKey
            = Json::toString(message->value(QLatin1String("user_pub_key"))).toLocal8Bit();
        ZK_User *me = store->ownRecord();
        ZK_User *other = store->findUserById(userId);
        if (me && other && !myPublicKey.isEmpty()) {
            me->setPublicKey(myPublicKey);
            other->setPublicKey(userPublicKey);
            const QByteArray key = groupKeyNew(userId);
            if (!key.isEmpty() && target) {
                target->setGroupKey(nextVersion,
                                    {Json::toDateTime(message->value(QLatin1String("currtime"))), true, key});
            }
        }
    }

    runTask(intOf(*message, "action_id"));
}

QByteArray ZK_Crypt::groupKeyNew(int userId)
{
    QByteArray key = generateDialogKey();
    ContactList *store = contacts();
    const QByteArray mine = encodeGroupKey(store->ownRecord(), key);
    if (key.isEmpty() || mine.isEmpty()) {
        // A key the user cannot unwrap later would make the dialog unreadable.
        qCWarning(lcCrypto) << "groupKeyNew: no key for the dialog with" << userId
                            << "(own public key missing or unusable)";
        cleanse(key);
        return QByteArray();
    }
    ZK_User *other = store->findUserById(userId);
    const QByteArray theirs = other && other->isValidKey() ? encodeGroupKey(other, key) : QByteArray();
    emit sgSaveNewGroupKey(userId, mine, theirs);
    return key;
}

QByteArray ZK_Crypt::encodeGroupKey(ZK_User *user, const QByteArray &key)
{
    if (!user || !user->isValidKey())
        return QByteArray();
    return RSA_Encrypt(key, user->publicKey()).toBase64();
}
