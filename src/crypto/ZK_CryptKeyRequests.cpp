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

bool ZK_Crypt::takePublicKey(ZK_User *user, const QByteArray &publicKey)
{
    if (!user)
        return false;
    if (contacts()->isMyId(user->id())) {
        // The own key comes from the own private key, never from an answer.
        if (!publicKey.isEmpty() && !isOwnPublicKey(publicKey))
            qCWarning(lcCrypto) << "an answer named another public key for the signed-in user; ignored";
        return false;
    }
    user->setPublicKey(publicKey);
    return true;
}

void ZK_Crypt::gotPublicKey(QJsonObject *message)
{
    if (!message)
        return;
    takePublicKey(contacts()->findUserById(intOf(*message, "user_id")),
                  Json::toString(message->value(QLatin1String("public_key"))).toLocal8Bit());
    runTask(intOf(*message, "action_id"));
}

void ZK_Crypt::gotPublicKeys(QJsonObject *message)
{
    qCInfo(lcCrypto) << "gotPublicKeys(QJsonObject*)";
    if (!message)
        return;
    const QJsonObject payload = message->value(QLatin1String("payload")).toObject();
    // QJsonObject keeps its members sorted by name.
    for (auto it = payload.constBegin(); it != payload.constEnd(); ++it)
        takePublicKey(contacts()->findUserById(it.key().toInt()), Json::toString(it.value()).toLocal8Bit());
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
    const int actionId = intOf(*message, "action_id");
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

    // The versions the answer carries; of two members with one version, a
    // key that unwraps wins over one that does not.
    ZKBaseChat::KeyTable keys;
    const QJsonObject groupKeys = message->value(QLatin1String("group_keys")).toObject();
    for (auto it = groupKeys.constBegin(); it != groupKeys.constEnd(); ++it) {
        const QJsonObject version = it.value().toObject();
        CLDeclarations::GKData entry;
        entry.key = decodeGroupKey(version.value(QLatin1String("group_key")).toString().toLocal8Bit());
        entry.valid = !entry.key.isEmpty();
        entry.date = Json::toDateTime(version.value(QLatin1String("gdate")));
        const int number = versionOf(it.key());
        if (!entry.valid && keys.value(number).valid)
            continue;
        keys.insert(number, entry);
    }

    // Held versions stay as they are: the answer only adds.
    bool usable = false;
    int nextVersion = 0;
    int gained = 0;
    if (target) {
        gained = target->mergeGroupKeys(keys);
        const int newest = target->maxKeyVersion();
        const auto entry = target->groupKeys().constFind(newest);
        usable = entry != target->groupKeys().constEnd() && entry->valid;
        nextVersion = target->groupKeys().isEmpty() ? 0 : newest + 1;
    }

    if (userId == 0 && usable && chat)
        emit chat->sgUnblockPanel();

    if (userId != 0 && !usable && target) {
        const QByteArray myPublicKey
            = Json::toString(message->value(QLatin1String("my_pub_key"))).toLocal8Bit();
        if (!myPublicKey.isEmpty() && !isOwnPublicKey(myPublicKey))
            qCWarning(lcCrypto) << "group_key named another public key for the signed-in user; ignored";
        // An answer that names no key for the user asks for no new dialog
        // key; one that does gets a key wrapped with the user's own key.
        ZK_User *other = store->findUserById(userId);
        if (other && !myPublicKey.isEmpty()) {
            takePublicKey(other, Json::toString(message->value(QLatin1String("user_pub_key"))).toLocal8Bit());
            const QByteArray key = groupKeyNew(userId);
            if (!key.isEmpty()) {
                target->setGroupKey(nextVersion,
                                    {Json::toDateTime(message->value(QLatin1String("currtime"))), true, key});
            }
        }
    }

    if (gained > 0 && target && !hasTask(actionId))
        emit sgGroupKeysArrived(target);
    runTask(actionId);
}

QByteArray ZK_Crypt::groupKeyNew(int userId)
{
    QByteArray key = generateDialogKey();
    ContactList *store = contacts();
    const QByteArray mine = encodeOwnGroupKey(key);
    if (key.isEmpty() || mine.isEmpty()) {
        // A key the user cannot unwrap later would make the dialog unreadable.
        qCWarning(lcCrypto) << "groupKeyNew: no key for the dialog with" << userId
                            << "(no private key in this session)";
        cleanse(key);
        return QByteArray();
    }
    QByteArray theirs;
    if (store->isMyId(userId)) {
        theirs = mine; // the dialog with oneself
    } else {
        ZK_User *other = store->findUserById(userId);
        theirs = other && other->isValidKey() ? encodeGroupKey(other, key) : QByteArray();
    }
    emit sgSaveNewGroupKey(userId, mine, theirs);
    return key;
}

QByteArray ZK_Crypt::encodeGroupKey(ZK_User *user, const QByteArray &key)
{
    if (!user || !user->isValidKey())
        return QByteArray();
    return RSA_Encrypt(key, user->publicKey()).toBase64();
}
