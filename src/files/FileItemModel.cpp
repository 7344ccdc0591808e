/*
 * Turns one entry of the server's file list into a record tied to a conversation, and relays its
 * download state as signals. The constructor looks the conversation up at once; where that fails,
 * checkKeys() can ask for the contact and updateKeys() repeats the lookup. No data is fetched
 * here: startDownload() only emits the request, and the slots take in progress and outcome.
 */
#include "FileItemModel.h"

#include "ContactList.h"
#include "Json.h"
#include "ZK_Chat.h"
#include "ZK_User.h"
#include "files_logging.h"

namespace FileSystem {

using namespace QuorvelCommon;

ZKBaseChat *findConversation(ContactList *contacts, int userId, int chatId, bool isChat)
{
    if (!contacts)
        return nullptr;
    ZKBaseChat *found = contacts->findUserById(userId);
    if (isChat) {
        if (ZK_Chat *chat = contacts->findChatById(chatId))
            found = chat;
    }
    return found;
}

FileItemModel::FileData::FileData(const QJsonObject &json, ContactList *contacts)
{
    fileId = Json::toIdOrZero(json.value("file_id"));
    name = json.value("name").toString();
    size = Json::toInt(json.value("size"));
    const int my = Json::toInt(json.value("my"));
    type = my == 0 ? Incomings : my == 1 ? Outgoings : NoType;
    accountId = Json::toIdOrZero(json.value("account_id"));
    userId = Json::toIdOrZero(json.value("user_id"));
    chatId = Json::toIdOrZero(json.value("chat_id"));
    isChat = chatId != 0;
    // Overrides the direction taken from "my": account 7 with user 7 and no chat is a favourite.
    if (chatId == 0 && accountId == userId)
        type = Favorites;
    conversation = findConversation(contacts, userId, chatId, isChat);
    time = Json::toDateTime(json.value("time"));
    fileKey = Json::toString(json.value("file_key"));
    keyVersion = Json::keyVersionOf(json.value("key_version"));
}

FileItemModel::FileItemModel(const QJsonObject &json, QObject *parent)
    : FileItemModel(json, nullptr, parent)
{
}

// The fallback is written out twice because data is declared, and so initialised, before
// m_contacts and cannot read it.
FileItemModel::FileItemModel(const QJsonObject &json, ContactList *contacts, QObject *parent)
    : QObject(parent)
    , data(json, contacts ? contacts : ContactList::getInstance())
    , m_contacts(contacts ? contacts : ContactList::getInstance())
{
    qRegisterMetaType<FileSystem::FileItemPtr>();
    qRegisterMetaType<FileSystem::FileItemPtr>("FileItemPtr");
}

// Only a contact can be asked for; a chat file with neither chat nor contact drops to NoType.
void FileItemModel::checkKeys()
{
    if (data.conversation)
        return;
    if (!data.isChat)
        emit sgGetContact(data.userId, data.fileId);
    else
        data.type = NoType;
}

bool FileItemModel::updateKeys()
{
    if (ZKBaseChat *found = findConversation(m_contacts, data.userId, data.chatId, data.isChat))
        data.conversation = found;
    return !data.conversation.isNull();
}

void FileItemModel::startDownload()
{
    progress = 0;
    failed = false;
    emit sgStartDownload(data.fileId);
}

void FileItemModel::setLoadProgress(qint64 received, qint64 total)
{
    // While the length is unknown the last figure stands.
    if (total <= 0)
        return;
    // In double, so that received * 100 cannot overflow; the fraction is cut off: 2 of 3 bytes
    // give 66.
    progress = static_cast<qint64>(double(received) / double(total) * 100.0);
    emit sgLoadProgress(progress);
}

void FileItemModel::downoadFinish()
{
    progress = 0;
    emit sgDownoadFinish();
}

void FileItemModel::downloadFailed()
{
    progress = 0;
    // Set before sgDownoadFinish, so that its slots can already tell failure from success.
    failed = true;
    emit sgDownoadFinish();
    emit sgDownloadFailed();
}

} // namespace FileSystem

#include "moc_FileItemModel.cpp"
