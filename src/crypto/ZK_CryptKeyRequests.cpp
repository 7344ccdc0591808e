#include "ZK_Crypt.h"

#include "ContactList.h"
#include "Json.h"
#include "OsslHandles.h"
#include "ZK_Chat.h"
#include "ZK_User.h"
#include "crypto_logging.h"

#include <QJsonObject>

#include <algorithm>

using namespace QuorvelCrypto;
namespace Json = QuorvelCommon::Json;

namespace {

// An id of the answer (a user, a chat, the request's own action id); 0 when it names none.
int idOf(const QJsonObject &message, const char *key)
{
    return Json::toIdOrZero(message.value(QLatin1String(key)));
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
    if (!m_contacts) {
        m_contacts = ContactList::getInstance();
        lendVerifier(m_contacts);
    }
    return m_contacts;
}

ContactList *ZK_Crypt::contactList()
{
    return contacts();
}

int ZK_Crypt::nextTaskId() const
{
    return m_lastTaskId + 1;
}

bool ZK_Crypt::hasTask(int taskId) const
{
    return m_tasks.count(taskId) != 0;
}

int ZK_Crypt::postTask(std::function<void()> task, QObject *context)
{
    const int taskId = nextTaskId();
    m_lastTaskId = taskId;
    m_tasks[taskId] = Task {std::move(task), QPointer<QObject>(context), context != nullptr, Request()};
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

int ZK_Crypt::postRequest(const Request &request, std::function<void()> done, QObject *context)
{
    const int taskId = postTask(std::move(done), context);
    m_tasks[taskId].request = request;
    ask(taskId);
    return taskId;
}

void ZK_Crypt::ask(int taskId)
{
    const auto found = m_tasks.find(taskId);
    if (found == m_tasks.end())
        return;
    const Request request = found->second.request;
    switch (request.kind) {
    case Request::Kind::PublicKey:
        emit sgGetPublicKey(request.id, taskId);
        break;
    case Request::Kind::PublicKeys:
        emit sgGetPublicKeys(request.userIds, taskId);
        break;
    case Request::Kind::GroupKey:
        emit sgGetGroupKey(request.id, taskId);
        break;
    case Request::Kind::ChatKey:
        emit sgGetChatKey(request.id, taskId);
        break;
    case Request::Kind::None:
        break;
    }
}

void ZK_Crypt::linkSignedIn()
{
    ++m_linkSerial;
    // Answers of an earlier link are not coming any more, and requests made
    // while there was no link never left. Each is asked once per sign-in.
    QVector<int> again;
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        if (it->second.guarded && !it->second.context) {
            it = m_tasks.erase(it);
            continue;
        }
        if (it->second.request.kind != Request::Kind::None)
            again.append(it->first);
        ++it;
    }
    if (!again.isEmpty())
        qCInfo(lcCrypto) << "signed in: asking" << again.size() << "unanswered key requests again";
    for (const int taskId : qAsConst(again))
        ask(taskId);
}

void ZK_Crypt::forgetRequests()
{
    for (auto &entry : m_newDialogKeys)
        cleanse(entry.second.key);
    m_newDialogKeys.clear();
    m_ownKeys.clear();
    // Answers still being unwrapped belong to the session that ends.
    ++m_sessionSerial;
    m_answersUnwrapping = 0;
    m_checkedCopies->clear();
    m_authenticity->clear();
    // Asked again under the next account, they would tell its server which
    // dialogs and chats the account before had open, and their answers
    // would run the old session's callbacks.
    if (!m_tasks.empty())
        qCInfo(lcCrypto) << "session over:" << m_tasks.size() << "waiting key requests dropped";
    m_tasks.clear();
}

bool ZK_Crypt::awaitsNewDialogKey(int userId) const
{
    return m_newDialogKeys.count(userId) != 0;
}

void ZK_Crypt::requestFor(const ZKModelAbstract *record, Request::Kind kind, std::function<void()> done,
                          QObject *context, bool inBackground)
{
    if (!record) {
        qCWarning(lcCrypto) << "key request without a user or chat";
        return;
    }
    postRequest(Request {kind, record->id(), {}, inBackground}, std::move(done), context);
}

void ZK_Crypt::getPublicKey(ZK_User *user, std::function<void()> done, QObject *context)
{
    requestFor(user, Request::Kind::PublicKey, std::move(done), context);
}

void ZK_Crypt::getPublicKeys(const QVector<int> &userIds, std::function<void()> done, QObject *context)
{
    postRequest(Request {Request::Kind::PublicKeys, 0, userIds}, std::move(done), context);
}

void ZK_Crypt::getGroupKey(ZK_User *user, std::function<void()> done, QObject *context)
{
    requestFor(user, Request::Kind::GroupKey, std::move(done), context);
}

void ZK_Crypt::getChatKey(ZK_Chat *chat, std::function<void()> done, QObject *context)
{
    requestFor(chat, Request::Kind::ChatKey, std::move(done), context);
}

void ZK_Crypt::getGroupKeyInBackground(ZK_User *user, std::function<void()> done, QObject *context)
{
    requestFor(user, Request::Kind::GroupKey, std::move(done), context, true);
}

void ZK_Crypt::getChatKeyInBackground(ZK_Chat *chat, std::function<void()> done, QObject *context)
{
    requestFor(chat, Request::Kind::ChatKey, std::move(done), context, true);
}

bool ZK_Crypt::takePublicKey(ZK_User *user, const QByteArray &publicKey)
{
    if (!user)
        return false;
    if (contacts()->isMyId(user->id())) {
        // The own key comes from the own private key, never from an answer.
        if (!publicKey.isEmpty() && !isOwnPublicKey(publicKey))
            qCWarning(lcCrypto) << "an answer named another public key for the signed-in user; ignored";
        // Nor does the own record keep one a list brought: it holds the own
        // key, or none before the private key is open.
        user->setPublicKey(ownPublicKey());
        return false;
    }
    user->setPublicKey(publicKey);
    m_contactKeys->check(user->id(), publicKey);
    return true;
}

void ZK_Crypt::takeContactKeys()
{
    ContactList *store = contacts();
    for (ZK_User *user : store->contacts())
        takePublicKey(user, user->publicKey());
    for (ZK_User *user : store->onlyForChatUsers())
        takePublicKey(user, user->publicKey());
    m_contactKeys->contactListChecked();
}

ContactKeys::Trust ZK_Crypt::keyTrust(ZK_User *user)
{
    if (!user || contacts()->isMyId(user->id()))
        return ContactKeys::Trust::Refuse;
    return m_contactKeys->trust(user->id(), user->publicKey());
}

void ZK_Crypt::gotPublicKey(QJsonObject *message)
{
    if (!message)
        return;
    // The key counts only as the answer to the waiting request for that user.
    const int taskId = idOf(*message, "action_id");
    const int userId = idOf(*message, "user_id");
    const auto task = m_tasks.find(taskId);
    if (task != m_tasks.end() && task->second.request.kind == Request::Kind::PublicKey
        && task->second.request.id == userId)
        takePublicKey(contacts()->findUserById(userId),
                      Json::toString(message->value(QLatin1String("public_key"))).toLocal8Bit());
    else
        qCWarning(lcCrypto) << "public_key for user" << userId
                            << "answers no waiting request for it; ignored";
    runTask(taskId);
}

void ZK_Crypt::gotPublicKeys(QJsonObject *message)
{
    qCInfo(lcCrypto) << "gotPublicKeys(QJsonObject*)";
    if (!message)
        return;
    const QJsonObject payload = message->value(QLatin1String("payload")).toObject();
    // Keys count only as the answer to the waiting request that asked for
    // them, and only for the users it named.
    const int taskId = idOf(*message, "action_id");
    const auto task = m_tasks.find(taskId);
    const QVector<int> asked = task != m_tasks.end() && task->second.request.kind == Request::Kind::PublicKeys
        ? task->second.request.userIds
        : QVector<int>();
    int unasked = 0;
    // QJsonObject keeps its members sorted by name.
    for (auto it = payload.constBegin(); it != payload.constEnd(); ++it) {
        const std::optional<int> userId = Json::idFromText(it.key());
        if (!userId || !asked.contains(*userId)) {
            ++unasked;
            continue;
        }
        // A member of a chat who is not a contact is asked about too.
        ZK_User *user = contacts()->findUserById(*userId);
        if (!user)
            user = contacts()->findOnlyForChatUser(*userId);
        takePublicKey(user, Json::toString(it.value()).toLocal8Bit());
    }
    if (unasked > 0)
        qCWarning(lcCrypto) << "keys.public_key.fetch:" << unasked
                            << "keys for users nobody asked about ignored";
    runTask(taskId);
}

std::map<int, ZK_Crypt::Task>::iterator ZK_Crypt::taskAnswered(const QJsonObject &message)
{
    const int yourId = idOf(message, "your_id");
    const int from = idOf(message, "from");
    const int userId = idOf(message, "user_id");
    const int chatId = idOf(message, "chat_id");
    const int actionId = idOf(message, "action_id");
    ContactList *store = contacts();
    if (!store->isMyId(from) && !store->isMyId(yourId)) {
        qCInfo(lcCrypto) << "group_key for someone else dropped, from" << from << "your_id" << yourId;
        return m_tasks.end();
    }
    // Keys count only as the answer to a request still waiting, and only for
    // the conversation that request asked about.
    const auto task = m_tasks.find(actionId);
    if (task == m_tasks.end() || !task->second.request.asksGroupKeysOf(userId, chatId)) {
        qCWarning(lcCrypto) << "group_key that answers no waiting request ignored: action_id" << actionId
                            << "user_id" << userId << "chat_id" << chatId;
        return m_tasks.end();
    }
    return task;
}

void ZK_Crypt::gotGroupKey(QJsonObject *message)
{
    if (!message)
        return;
    const auto task = taskAnswered(*message);
    if (task == m_tasks.end())
        return;
    const QJsonObject groupKeys = message->value(QLatin1String("group_keys")).toObject();
    if (m_answersUnwrapping > 0 || (task->second.request.inBackground && !groupKeys.isEmpty())) {
        takeGroupKeysLater(*message);
        return;
    }
    takeGroupKeys(*message, nullptr);
}

void ZK_Crypt::takeGroupKeysLater(const QJsonObject &message)
{
    const QJsonObject groupKeys = message.value(QLatin1String("group_keys")).toObject();
    QStringList members;
    QVector<QByteArray> wrapped;
    for (auto it = groupKeys.constBegin(); it != groupKeys.constEnd(); ++it) {
        members.append(it.key());
        wrapped.append(it.value().toObject().value(QLatin1String("group_key")).toString().toLocal8Bit());
    }
    ++m_answersUnwrapping;
    const int session = m_sessionSerial;
    unwrapOnWorker(wrapped, [this, message, members, session](const QVector<QByteArray> &keys) {
        // Unwrapped with the key of a session that has ended since.
        if (session != m_sessionSerial)
            return;
        --m_answersUnwrapping;
        QHash<QString, QByteArray> unwrapped;
        for (int i = 0; i < members.size() && i < keys.size(); ++i)
            unwrapped.insert(members.at(i), keys.at(i));
        // The session may have ended, or the request been dropped, meanwhile.
        if (taskAnswered(message) != m_tasks.end())
            takeGroupKeys(message, &unwrapped);
    });
}

void ZK_Crypt::takeGroupKeys(const QJsonObject &message, const QHash<QString, QByteArray> *unwrapped)
{
    ContactList *store = contacts();
    const int userId = idOf(message, "user_id");
    const int chatId = idOf(message, "chat_id");
    const int actionId = idOf(message, "action_id");
    ZKBaseChat *target = nullptr;
    ZK_Chat *chat = nullptr;
    if (userId != 0) {
        target = store->findUserById(userId);
        // A contact who had no key when the list came (and signed in for
        // the first time since) gets the one the answer names: texts it
        // signs are checked with it, and keys are wrapped for it.
        auto *other = static_cast<ZK_User *>(target);
        const QByteArray named = Json::toString(message.value(QLatin1String("user_pub_key"))).toLocal8Bit();
        if (other && !other->isValidKey() && !named.isEmpty())
            takePublicKey(other, named);
    } else {
        chat = store->findChatById(chatId);
        target = chat;
    }

    // The versions the answer carries; of two members with one version, a
    // key that unwraps wins over one that does not.
    ZKBaseChat::KeyTable keys;
    struct Copy
    {
        int version;
        QByteArray copy;
        QByteArray key;
    };
    QVector<Copy> taken;
    const QJsonObject groupKeys = message.value(QLatin1String("group_keys")).toObject();
    for (auto it = groupKeys.constBegin(); it != groupKeys.constEnd(); ++it) {
        const QJsonObject version = it.value().toObject();
        const int number = versionOf(it.key());
        // A copy that gave the held key before is not unwrapped again.
        const CLDeclarations::GKData held
            = target ? target->groupKeys().value(number) : CLDeclarations::GKData();
        const QByteArray heldKey = held.valid ? held.key : QByteArray();
        const QByteArray copy = version.value(QLatin1String("group_key")).toString().toLocal8Bit();
        CLDeclarations::GKData entry;
        entry.key = unwrapped ? unwrapped->value(it.key())
                              : unwrapAnswerCopy(userId, chatId, number, copy, heldKey);
        entry.valid = !entry.key.isEmpty();
        if (entry.valid)
            taken.append({number, copy, entry.key});
        entry.date = Json::toDateTime(version.value(QLatin1String("gdate")));
        if (!entry.valid && keys.value(number).valid)
            continue;
        keys.insert(number, entry);
    }

    // Held versions stay as they are: the answer only adds.
    bool usable = false;
    if (target) {
        target->mergeGroupKeys(keys);
        // The copies that gave the key now held, held before or taken now.
        for (const Copy &one : qAsConst(taken)) {
            const CLDeclarations::GKData held = target->groupKeys().value(one.version);
            if (held.valid && held.key == one.key)
                rememberAnswerCopy(userId, chatId, one.version, one.copy, one.key);
        }
        const int newest = target->maxKeyVersion();
        const auto entry = target->groupKeys().constFind(newest);
        usable = entry != target->groupKeys().constEnd() && entry->valid;
    }

    if (userId == 0 && usable && chat)
        emit chat->sgUnblockPanel();

    if (userId != 0 && target) {
        if (settleDialogKey(store->findUserById(userId), usable, message, actionId))
            return;
    }
    runTask(actionId);
}

bool ZK_Crypt::settleDialogKey(ZK_User *other, bool usable, const QJsonObject &message, int taskId)
{
    if (!other)
        return false;
    const int userId = other->id();
    const auto pending = m_newDialogKeys.find(userId);
    if (usable) {
        if (pending != m_newDialogKeys.end()) {
            const bool ours = std::any_of(other->groupKeys().cbegin(), other->groupKeys().cend(),
                                          [&](const CLDeclarations::GKData &held) {
                                              return held.valid && held.key == pending->second.key;
                                          });
            // An answer to a request asked before the save says nothing of it.
            if (!ours && taskId != pending->second.confirmTask)
                return false;
            qCInfo(lcCrypto) << "new key of the dialog with" << userId
                             << (ours ? "stored by the server" : "not stored: the server holds another one");
            endNewDialogKey(userId);
        }
        return false;
    }

    if (pending != m_newDialogKeys.end()) {
        NewDialogKey &key = pending->second;
        // This task is answered: it waits for the new key, not for a frame.
        if (const auto task = m_tasks.find(taskId); task != m_tasks.end()) {
            task->second.request = Request();
            key.waiting.append(taskId);
        }
        if (key.savedOnLink != m_linkSerial) {
            // The save may have gone with an earlier link.
            saveNewDialogKey(userId, key);
            return true;
        }
        if (taskId == key.confirmTask) {
            // Asked after the save on the same link, and still nothing: the
            // server did not take it.
            qCWarning(lcCrypto) << "the server did not store the new key of the dialog with" << userId;
            endNewDialogKey(userId);
        }
        return true;
    }

    const QByteArray myPublicKey = Json::toString(message.value(QLatin1String("my_pub_key"))).toLocal8Bit();
    if (!myPublicKey.isEmpty() && !isOwnPublicKey(myPublicKey))
        qCWarning(lcCrypto) << "group_key named another public key for the signed-in user; ignored";
    // An answer that names no key for the user asks for no new dialog key;
    // one that does gets a key wrapped with the user's own key.
    if (myPublicKey.isEmpty())
        return false;
    takePublicKey(other, Json::toString(message.value(QLatin1String("user_pub_key"))).toLocal8Bit());
    NewDialogKey key;
    if (!makeDialogKey(userId, &key))
        return false;
    if (const auto task = m_tasks.find(taskId); task != m_tasks.end()) {
        task->second.request = Request();
        key.waiting.append(taskId);
    }
    NewDialogKey &stored = m_newDialogKeys[userId];
    stored = std::move(key);
    saveNewDialogKey(userId, stored);
    return true;
}

void ZK_Crypt::saveNewDialogKey(int userId, NewDialogKey &pending)
{
    pending.savedOnLink = m_linkSerial;
    emit sgSaveNewGroupKey(userId, pending.mine, pending.theirs);
    // The server takes frames in order: its answer to this shows what it stored.
    pending.confirmTask = postRequest(Request {Request::Kind::GroupKey, userId, {}}, {}, nullptr);
}

void ZK_Crypt::endNewDialogKey(int userId)
{
    const auto pending = m_newDialogKeys.find(userId);
    if (pending == m_newDialogKeys.end())
        return;
    const QVector<int> waiting = pending->second.waiting;
    const int confirmTask = pending->second.confirmTask;
    cleanse(pending->second.key);
    m_newDialogKeys.erase(pending);
    // The request asked after the save is answered or no longer needed.
    m_tasks.erase(confirmTask);
    for (const int taskId : waiting)
        runTask(taskId);
}

bool ZK_Crypt::makeDialogKey(int userId, NewDialogKey *made)
{
    made->key = generateDialogKey();
    made->mine = encodeOwnGroupKey(made->key);
    if (made->key.isEmpty() || made->mine.isEmpty()) {
        // A key the user cannot unwrap later would make the dialog unreadable.
        qCWarning(lcCrypto) << "groupKeyNew: no key for the dialog with" << userId
                            << "(no private key in this session)";
        cleanse(made->key);
        return false;
    }
    noteOwnKey(made->key);
    ContactList *store = contacts();
    if (store->isMyId(userId)) {
        made->theirs = made->mine; // the dialog with oneself
    } else {
        ZK_User *other = store->findUserById(userId);
        // Nothing for a changed key not yet seen or a key held aside: the
        // contact asks for the dialog's keys once the user has accepted it.
        made->theirs = other && other->isValidKey() ? encodeGroupKey(other, made->key) : QByteArray();
    }
    return true;
}

QByteArray ZK_Crypt::groupKeyNew(int userId)
{
    NewDialogKey made;
    if (!makeDialogKey(userId, &made))
        return QByteArray();
    emit sgSaveNewGroupKey(userId, made.mine, made.theirs);
    return made.key;
}

QByteArray ZK_Crypt::encodeGroupKey(ZK_User *user, const QByteArray &key)
{
    if (!user || !user->isValidKey())
        return QByteArray();
    const ContactKeys::Trust trust = keyTrust(user);
    if (trust != ContactKeys::Trust::Wrap) {
        qCWarning(lcCrypto) << "no key wrapped for" << user->id() << ":" << trust;
        return QByteArray();
    }
    return RSA_Encrypt(key, user->publicKey()).toBase64();
}
