// Request slots of contacts, dialogs, group chats, keys, files and calls.

#include "WSClient.h"

#include "ZKModelAbstract.h"
#include "network_logging.h"

#include <QDateTime>

namespace {

// Shared by the three history requests, so that they name the page size alike.
const QString kCount = QStringLiteral("count");

// Order and duplicates are kept: {7, 7, 9} becomes [7, 7, 9], and an empty list becomes an empty
// array. It is a template because the read receipts pass a QList and getPublicKeys() a QVector.
template<class Ids> QJsonArray idArray(const Ids &ids)
{
    QJsonArray result;
    for (int id : ids)
        result.append(id);
    return result;
}

// "u_keys" of a key hand-over: version (decimal text) -> {"date", "key"}.
template<class DateText>
QJsonObject keyTable(const QHash<int, CLDeclarations::GKData> &keys, DateText dateText)
{
    QJsonObject result;
    // QHash iterates in no fixed order. That does no harm here, since each version becomes a name
    // of its own in the object and its place says nothing.
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        // The wrapped key is text up to its first zero byte.
        const QString key = QString::fromUtf8(it.value().key.constData());
        // JSON names are text, hence the decimal version: version 3 becomes the entry "3". The
        // form of the date is the caller's choice, because the dialog and the chat hand-over write
        // it differently.
        result.insert(
            QString::number(it.key()),
            QJsonObject({{QStringLiteral("date"), dateText(it.value().date)}, {QStringLiteral("key"), key}}));
    }
    return result;
}

} // namespace

void WSClient::contactDelete(int userID)
{
    sendServerMessage(QStringLiteral("contactDelete"), QJsonObject({{QStringLiteral("contact_id"), userID}}));
}

void WSClient::createGroup(const QString &name)
{
    sendServerMessage(QStringLiteral("createGroup"), QJsonObject({{QStringLiteral("name"), name}}));
}

// The group requests spell their names in camel case ("groupId", "userId"), unlike the
// "contact_id" and "user_id" of their neighbours. The spelling is part of the message and must not
// be evened out.
void WSClient::updateGroup(int groupId, const QString &name)
{
    sendServerMessage(QStringLiteral("updateGroup"),
                      QJsonObject({{QStringLiteral("groupId"), groupId}, {QStringLiteral("name"), name}}));
}

void WSClient::deleteGroup(int groupId)
{
    sendServerMessage(QStringLiteral("deleteGroup"), QJsonObject({{QStringLiteral("groupId"), groupId}}));
}

void WSClient::moveUserToGroup(int userId, int groupId)
{
    sendServerMessage(
        QStringLiteral("moveUserToGroup"),
        QJsonObject({{QStringLiteral("userId"), userId}, {QStringLiteral("groupId"), groupId}}));
}

// No result is returned here. An incoming "search" message goes to handleSearch(), which emits
// searchResult().
void WSClient::search(const QString &pattern)
{
    sendServerMessage(QStringLiteral("search"), QJsonObject({{QStringLiteral("text"), pattern}}));
}

// The signal getContactResult() is bound to the incoming command "contact_update", not to the name
// used in this request.
void WSClient::getContactFromServer(int contactID)
{
    sendServerMessage(QStringLiteral("getContact"), QJsonObject({{QStringLiteral("contact_id"), contactID}}));
}

// openAfter is not remembered on this side; it only travels with the request as "open_after".
void WSClient::addContact(int contactId, bool openAfter)
{
    sendServerMessage(QStringLiteral("contactAdd"),
                      QJsonObject({{QStringLiteral("contact_id"), contactId},
                                   {QStringLiteral("type"), QStringLiteral("user")},
                                   {QStringLiteral("open_after"), openAfter}}));
}

void WSClient::userSubscribeRequest(int userId)
{
    sendServerMessage(QStringLiteral("subscribeRequest"), QJsonObject({{QStringLiteral("to"), userId}}));
}

void WSClient::userSubscribeAccept(int userId)
{
    sendServerMessage(QStringLiteral("subscribeAccept"), QJsonObject({{QStringLiteral("to"), userId}}));
}

void WSClient::userSubscribeCancel(int userId)
{
    sendServerMessage(QStringLiteral("subscribeCancel"), QJsonObject({{QStringLiteral("to"), userId}}));
}

// Asks for one page of a dialog. With an empty oldestLoadedMessageID the request carries no
// "msg_id" and so names no message to start from.
void WSClient::loadHistory(int userID, const QString &oldestLoadedMessageID)
{
    QJsonObject json({{QStringLiteral("user_id"), userID}, {kCount, WSClient::kHistoryPageSize}});
    if (!oldestLoadedMessageID.isEmpty())
        json.insert(QStringLiteral("msg_id"), oldestLoadedMessageID);
    sendServerMessage(QStringLiteral("historyLoad"), json);
}

// Serves both kinds of conversation with a page size of the caller's choice. For example (true,
// 12, 340, 50) sends "historyChatLoad" with chat_id 12, count 50 and msg_id "340", while (false,
// 12, 0, 50) sends "historyLoad" with user_id 12, count 50 and no msg_id.
void WSClient::loadHistoryPage(bool chat, int conversationID, int beforeId, int count)
{
    QJsonObject json(
        {{chat ? QStringLiteral("chat_id") : QStringLiteral("user_id"), conversationID}, {kCount, count}});
    // Zero or a negative id means no starting message. The number is sent as text, the form in
    // which loadHistory() and loadChatHistory() pass the same field.
    if (beforeId > 0)
        json.insert(QStringLiteral("msg_id"), QString::number(beforeId));
    sendServerMessage(chat ? QStringLiteral("historyChatLoad") : QStringLiteral("historyLoad"), json);
}

// Nothing is encrypted here: the text goes out as given, yet "crypted" is fixed at 1. The caller
// therefore has to pass text already encrypted, and keyVersion has to name the key that was used.
void WSClient::sendMessage(int userID, const QString &message, int keyVersion)
{
    sendServerMessage(QStringLiteral("sendMsg"),
                      QJsonObject({{QStringLiteral("to"), userID},
                                   {QStringLiteral("msg"), message},
                                   {QStringLiteral("crypted"), 1},
                                   {QStringLiteral("key_version"), keyVersion},
                                   {QStringLiteral("type"), QStringLiteral("test")},
                                   {QStringLiteral("test"), QStringLiteral("test")}}));
}

// Like sendMessage(), this takes text that is already encrypted. messageTTL goes out unchanged as
// "sdt", so any conversion of its unit belongs to the caller.
void WSClient::sendSDMessage(int userID, const QString &message, int messageTTL, int keyVersion)
{
    sendServerMessage(QStringLiteral("sendSDMsg"),
                      QJsonObject({{QStringLiteral("to"), userID},
                                   {QStringLiteral("msg"), message},
                                   {QStringLiteral("sdt"), messageTTL},
                                   {QStringLiteral("crypted"), 1},
                                   {QStringLiteral("key_version"), keyVersion}}));
}

// "msg_id" is a number here and in the remove requests, but text in the history requests.
void WSClient::showSDMessage(int userID, int messageID)
{
    sendServerMessage(QStringLiteral("showSDMsg"),
                      QJsonObject({{QStringLiteral("to"), userID}, {QStringLiteral("msg_id"), messageID}}));
}

// Only asks the server; nothing is removed locally at this point. An incoming
// "remove_dialog_msg_by_id" is what reaches listeners, through removeDialogMsgById().
void WSClient::removeDialogMessageById(int userID, int messageID)
{
    sendServerMessage(QStringLiteral("removeDialogMsgById"),
                      QJsonObject({{QStringLiteral("to"), userID}, {QStringLiteral("msg_id"), messageID}}));
}

// obj is nested unchanged under "info" and marked as encrypted, so the caller must have encrypted
// what needs it with the key that keyVersion names.
void WSClient::sendDialogFile(int userID, const QJsonObject &obj, int keyVersion)
{
    sendServerMessage(QStringLiteral("dialogFileSend"),
                      QJsonObject({{QStringLiteral("to"), userID},
                                   {QStringLiteral("info"), obj},
                                   {QStringLiteral("crypted"), 1},
                                   {QStringLiteral("key_version"), keyVersion}}));
}

// The file name travels as "fn" here but as "file_name" in chatFileUploadStart(); the two requests
// cannot share one body. The id is bytes, which JSON has no type for, so it is turned into text.
void WSClient::dialogFileUploadStart(int userID, const QString &fileName, const QByteArray &sendFileID)
{
    sendServerMessage(QStringLiteral("dialogFileUploadStart"),
                      QJsonObject({{QStringLiteral("to"), userID},
                                   {QStringLiteral("fn"), fileName},
                                   {QStringLiteral("filesend_id"), bytesToText(sendFileID)}}));
}

// Reports all the ids in one request. An empty list is not filtered out: it is sent as an empty
// "msg_ids".
void WSClient::sendReaded(int userId, const QList<int> &messages)
{
    qCInfo(wsClientLogger) << Q_FUNC_INFO << userId << messages;
    sendServerMessage(
        QStringLiteral("sendReaded"),
        QJsonObject({{QStringLiteral("user_id"), userId}, {QStringLiteral("msg_ids"), idArray(messages)}}));
}

void WSClient::deleteHistory(int userID)
{
    sendServerMessage(QStringLiteral("deleteHistory"), QJsonObject({{QStringLiteral("user_id"), userID}}));
}

void WSClient::requestDialogGK(int userID)
{
    sendServerMessage(QStringLiteral("requestDialogGKs"), QJsonObject({{QStringLiteral("user_id"), userID}}));
}

// Hands the dialog's keys to the other user, with dates written as calendar text. That text has no
// time zone, so it shows the wall clock of whatever zone the QDateTime holds. An invalid date
// becomes an empty string.
void WSClient::sendDialogGKToUser(int userID, const QHash<int, CLDeclarations::GKData> &userGK)
{
    const QJsonObject keys = keyTable(
        userGK, [](const QDateTime &date) { return date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); });
    sendServerMessage(QStringLiteral("sendGKtoUser"),
                      QJsonObject({{QStringLiteral("to"), userID}, {QStringLiteral("u_keys"), keys}}));
}

// Sends the chat's name and its whole member map in one request, each member with the chat key
// meant for that member. Members are filed under their id, so two objects with the same id end as
// one entry: the later one in map order, which is pointer order, replaces the earlier.
void WSClient::saveChat(int chatID, const QString &chatName, const QByteArray &chatIcon,
                        const QMap<ZKModelAbstract *, QByteArray> &userKeys)
{
    QJsonObject users;
    for (auto it = userKeys.begin(); it != userKeys.end(); ++it) {
        // The id is read through this pointer just below, so a null member is left out together
        // with its key.
        if (!it.key())
            continue;
        users.insert(QString::number(it.key()->id()),
                     QJsonObject({{QStringLiteral("key"), bytesToText(it.value())}}));
    }
    QJsonObject json({{QStringLiteral("chat_id"), chatID},
                      {QStringLiteral("chat_name"), chatName},
                      {QStringLiteral("users"), users}});
    // Without an icon the whole "info" object is absent. The icon's bytes are read as UTF-8, so
    // they must already be text: raw image bytes would not survive the conversion.
    if (!chatIcon.isEmpty())
        json.insert(QStringLiteral("info"),
                    QJsonObject({{QStringLiteral("chat_icon"), QString::fromUtf8(chatIcon)}}));
    sendServerMessage(QStringLiteral("chatSave"), json);
}

// The chat counterpart of sendMessage(), under the same rule: the text comes in encrypted, and
// keyVersion names the chat key used.
void WSClient::sendChatMessage(int chatID, const QString &message, int keyVersion)
{
    sendServerMessage(QStringLiteral("chatSendMsg"),
                      QJsonObject({{QStringLiteral("chat_id"), chatID},
                                   {QStringLiteral("msg"), message},
                                   {QStringLiteral("crypted"), 1},
                                   {QStringLiteral("key_version"), keyVersion}}));
}

// The chat form of loadHistory(), with the same fixed page size and the same meaning of an empty
// id.
void WSClient::loadChatHistory(int chatID, const QString &oldestLoadedMessageID)
{
    QJsonObject json({{QStringLiteral("chat_id"), chatID}, {kCount, WSClient::kHistoryPageSize}});
    if (!oldestLoadedMessageID.isEmpty())
        json.insert(QStringLiteral("msg_id"), oldestLoadedMessageID);
    sendServerMessage(QStringLiteral("historyChatLoad"), json);
}

// Sends the request only; the incoming "chat_history_cleared" is emitted as the signal of that
// name. removeChat() is a separate command, whose counterpart is "chat_removed".
void WSClient::clearChat(int chatID)
{
    sendServerMessage(QStringLiteral("clearChatHistory"), QJsonObject({{QStringLiteral("chat_id"), chatID}}));
}

void WSClient::removeChat(int chatID)
{
    sendServerMessage(QStringLiteral("removeChatById"), QJsonObject({{QStringLiteral("chat_id"), chatID}}));
}

void WSClient::removeChatMsgById(int chatID, int messageID)
{
    sendServerMessage(
        QStringLiteral("removeChatMsgById"),
        QJsonObject({{QStringLiteral("chat_id"), chatID}, {QStringLiteral("msg_id"), messageID}}));
}

void WSClient::chatFileUploadStart(int chatID, const QString &fileName, const QByteArray &sendFileID)
{
    sendServerMessage(QStringLiteral("chatFileUploadStart"),
                      QJsonObject({{QStringLiteral("chat_id"), chatID},
                                   {QStringLiteral("file_name"), fileName},
                                   {QStringLiteral("filesend_id"), bytesToText(sendFileID)}}));
}

void WSClient::sendChatFile(int chatID, const QJsonObject &obj, int keyVersion)
{
    sendServerMessage(QStringLiteral("chatFileSend"),
                      QJsonObject({{QStringLiteral("chat_id"), chatID},
                                   {QStringLiteral("info"), obj},
                                   {QStringLiteral("crypted"), 1},
                                   {QStringLiteral("key_version"), keyVersion}}));
}

// The chat counterpart of sendReaded(); here too an empty list still goes out.
void WSClient::sendReadedChat(int chatId, const QList<int> &messages)
{
    sendServerMessage(
        QStringLiteral("sendReadedChat"),
        QJsonObject({{QStringLiteral("chat_id"), chatId}, {QStringLiteral("msg_ids"), idArray(messages)}}));
}

void WSClient::requestChatGK(int chatID)
{
    sendServerMessage(QStringLiteral("requestChatGKs"), QJsonObject({{QStringLiteral("chat_id"), chatID}}));
}

// Takes two addresses, the chat whose keys are handed over and the one user who receives them.
// Unlike the dialog form, dates are seconds since the epoch, written as text and not as a number:
// a moment 90 seconds after the epoch gives "90".
void WSClient::sendChatGKToUser(int chatID, int userID, const QHash<int, CLDeclarations::GKData> &groupKeys)
{
    const QJsonObject keys
        = keyTable(groupKeys, [](const QDateTime &date) { return QString::number(date.toSecsSinceEpoch()); });
    sendServerMessage(QStringLiteral("chatSendGK"),
                      QJsonObject({{QStringLiteral("chat_id"), chatID},
                                   {QStringLiteral("to"), userID},
                                   {QStringLiteral("u_keys"), keys}}));
}

// The two keys are converted differently. The public key is taken as text already, while the
// private key is arbitrary bytes and goes out as Base64: the bytes 1, 2, 3 become "AQID". Base64
// is plain ASCII, so fromLatin1() loses nothing. An incoming "save_user_keys" carries on in
// handleSaveUserKeys().
void WSClient::saveUserKeys(const QByteArray &publicKey, const QByteArray &privateKeyAESHash1)
{
    sendServerMessage(QStringLiteral("saveUserKeys"),
                      QJsonObject({{QStringLiteral("public_key"), QString::fromLocal8Bit(publicKey)},
                                   {QStringLiteral("private_key_aes_hash1"),
                                    QString::fromLatin1(privateKeyAESHash1.toBase64())}}));
}

// actionId is only sent along. No record of the request is kept here, which also holds for the key
// requests below.
void WSClient::getChatKey(int chatId, int actionId)
{
    sendServerMessage(
        QStringLiteral("getChatKey"),
        QJsonObject({{QStringLiteral("chat_id"), chatId}, {QStringLiteral("action_id"), actionId}}));
}

// Addressed by a user id, not a chat id; getChatKey() is the request for chats. Incoming
// "group_key" and "group_key_absent" messages are emitted as separate signals, so a caller has to
// listen for both.
void WSClient::getGroupKey(int userId, int actionId)
{
    sendServerMessage(
        QStringLiteral("getGroupKey"),
        QJsonObject({{QStringLiteral("user_id"), userId}, {QStringLiteral("action_id"), actionId}}));
}

void WSClient::getPublicKey(int userId, int actionId)
{
    sendServerMessage(
        QStringLiteral("getPublicKey"),
        QJsonObject({{QStringLiteral("user_id"), userId}, {QStringLiteral("action_id"), actionId}}));
}

// One request and one actionId cover all the users. Its incoming counterpart is emitted as
// user_public_keys(), whereas the "public_key" message for a single user is emitted as
// user_public_key().
void WSClient::getPublicKeys(const QVector<int> &userIds, int actionId)
{
    sendServerMessage(QStringLiteral("keys.public_key.fetch"),
                      QJsonObject({{QStringLiteral("user_ids"), idArray(userIds)},
                                   {QStringLiteral("action_id"), actionId}}));
}

// Both keys have the same type, so swapping them would compile and file each key under the other's
// name. The caller's own copy comes first, the other user's second.
void WSClient::newGroupKey(int userId, const QByteArray &myGroupKey, const QByteArray &userGroupKey)
{
    sendServerMessage(QStringLiteral("saveGroupKey"),
                      QJsonObject({{QStringLiteral("user_id"), userId},
                                   {QStringLiteral("my_group_key"), bytesToText(myGroupKey)},
                                   {QStringLiteral("user_group_key"), bytesToText(userGroupKey)}}));
}

void WSClient::getFilesFromChat(int chatId)
{
    getFilesFromChat(chatId, QJsonObject());
}

// Chats and dialogs share one command, and only "chat_id" or "contact_id" tells them apart.
// Incoming results reach one signal, chat_files_found(), for both. An empty filter is left out,
// which is how the overload without a filter works.
void WSClient::getFilesFromChat(int chatId, const QJsonObject &filter)
{
    QJsonObject json({{QStringLiteral("chat_id"), chatId}});
    if (!filter.isEmpty())
        json.insert(QStringLiteral("filter"), filter);
    sendServerMessage(QStringLiteral("file_storage.file.search"), json);
}

void WSClient::getFilesFromDialog(int userId)
{
    getFilesFromDialog(userId, QJsonObject());
}

void WSClient::getFilesFromDialog(int userId, const QJsonObject &filter)
{
    QJsonObject json({{QStringLiteral("contact_id"), userId}});
    if (!filter.isEmpty())
        json.insert(QStringLiteral("filter"), filter);
    sendServerMessage(QStringLiteral("file_storage.file.search"), json);
}

void WSClient::getFilesList()
{
    sendServerMessage(QStringLiteral("listFiles"), QJsonObject());
}

void WSClient::deleteFileFromServer(int fileID)
{
    sendServerMessage(QStringLiteral("deleteFile"), QJsonObject({{QStringLiteral("file_id"), fileID}}));
}

// "stream_session" is left out when there is no session, here and in callAccept(), so the name is
// present only with a value.
void WSClient::requestCall(int userID, const QString &streamerSession)
{
    QJsonObject json({{QStringLiteral("to"), userID}});
    if (!streamerSession.isEmpty())
        json.insert(QStringLiteral("stream_session"), streamerSession);
    sendServerMessage(QStringLiteral("callInvite"), json);
}

// The invitation's id travels as "request" here and in callReject(), but as "invite_id" in
// callSdpV2().
void WSClient::callAccept(const QString &inviteId, const QString &streamerSession)
{
    QJsonObject json({{QStringLiteral("request"), inviteId}});
    if (!streamerSession.isEmpty())
        json.insert(QStringLiteral("stream_session"), streamerSession);
    sendServerMessage(QStringLiteral("callAccept"), json);
}

void WSClient::callReject(const QString &inviteId)
{
    sendServerMessage(QStringLiteral("callReject"), QJsonObject({{QStringLiteral("request"), inviteId}}));
}

// key is sent for two types only, under a name equal to the type: type "call_key" adds "call_key"
// with the key as its value. For any other type the key is dropped without notice, and the message
// holds just the id, the data and the type.
void WSClient::callSdpV2(const QString &inviteId, const QString &data, const QString &type,
                         const QString &key)
{
    QJsonObject json({{QStringLiteral("invite_id"), inviteId},
                      {QStringLiteral("data"), data},
                      {QStringLiteral("type"), type}});
    if (type == QLatin1String("pub_key"))
        json.insert(QStringLiteral("pub_key"), key);
    else if (type == QLatin1String("call_key"))
        json.insert(QStringLiteral("call_key"), key);
    sendServerMessage(QStringLiteral("callSdp"), json);
}

// Only starts the ringing. What follows in the call arrives as "chatCall." messages, which the
// dispatch table turns into signals.
void WSClient::initChatCallInvite(int chatID)
{
    qCInfo(wsClientLogger) << Q_FUNC_INFO;
    sendServerMessage(
        QStringLiteral("chatCall.Ring"),
        QJsonObject({{QStringLiteral("chat_id"), chatID}, {QStringLiteral("media_streamer_id"), QString()}}));
}
