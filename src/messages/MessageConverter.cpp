/*
 * Turns a page of JSON message items, or one live item, into history records. getMessages() passes
 * each object to convertItem(), which settles the type word, looks up the users and decrypts, and
 * whose outcome decides whether the item is kept, skipped or treated as a failure. getMessage()
 * takes the same route with a one-item array; there an undecryptable text throws instead of
 * leaving a placeholder. Between calls the converter keeps the oldest message id read, which
 * clear() resets, and the decoded avatar, which is renewed after the conversation's icon changes.
 * It keeps no pointer to the records it returns.
 */
#include "MessageConverter.h"

#include "ContactList.h"
#include "Json.h"
#include "Mentions.h"
#include "Parameters.h"
#include "PictureDecoder.h"
#include "SystemCallMessage.h"
#include "SystemChatUpdateMessage.h"
#include "SystemContactDeleteMessage.h"
#include "SystemContactUpdateMessage.h"
#include "SystemGkRequestMessage.h"
#include "SystemGkSentMessage.h"
#include "SystemSubscribeAnswerMessage.h"
#include "SystemSubscribeRequestMessage.h"
#include "SystemUndecryptedMessage.h"
#include "TextVerifier.h"
#include "UnknownMessage.h"
#include "UserFileMessage.h"
#include "UserSdMessage.h"
#include "UserSimpleMessage.h"
#include "ZKBaseChat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "messages_logging.h"

#include <QImage>
#include <QJsonDocument>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Json = QuorvelCommon::Json;

namespace {

// The JSON string itself; any other JSON type reads as empty.
QString plainText(const QJsonObject &item, const char *key)
{
    const QJsonValue value = item.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// The JSON number itself; any other JSON type reads as 0.
double plainNumber(const QJsonObject &item, const char *key)
{
    const QJsonValue value = item.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : 0.0;
}

// An id (a message, a user) of the item; 0 when it names none.
int idOf(const QJsonObject &item, const char *key)
{
    return Json::toIdOrZero(item.value(QLatin1String(key)));
}

// The object a JSON text holds; an empty object for anything else.
QJsonObject objectFromText(const QString &text)
{
    // Malformed text gives a null document, for which isObject() is false, so parse errors and
    // arrays end up as the same empty object.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

// "ttl" − "time_passed" without overflow, kept inside int.
int remainingLifetime(const QJsonObject &sd)
{
    // The difference is taken in 64 bits and may be negative: ttl 30 with time_passed 45 gives
    // -15. A difference of -2147483649 is raised to -2147483648, the lowest int.
    const qint64 ttl = Json::toInt(sd.value(QLatin1String("ttl")));
    const qint64 passed = Json::toInt(sd.value(QLatin1String("time_passed")));
    return static_cast<int>(
        qBound<qint64>(std::numeric_limits<int>::min(), ttl - passed, std::numeric_limits<int>::max()));
}

// A picture given either as image bytes or as a data URL text.
QPixmap decodePicture(const QByteArray &data)
{
    const QImage image
        = data.startsWith("data:") ? PictureDecoder::decodeDataUrl(data) : PictureDecoder::decode(data);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

// The own id is read once here, so a converter serves the user who was signed in when it was made.
MessageConverter::MessageConverter(ZKBaseChat *conversation, bool favorites, ContactList *store,
                                   QObject *parent)
    : QObject(parent)
    , m_conversation(conversation)
    , m_store(store ? store : ContactList::getInstance())
    , m_favorites(favorites)
    , m_ownId(QuorvelSettings::Parameters::getInstance()->getId())
{
    // The signal only marks the cached picture as stale. Decoding waits for the next avatar()
    // call, so several icon changes in a row cost one decoding at most.
    if (conversation)
        connect(conversation, &ZKIconListItem::sgIconDataChanged, this, [this] { m_avatarDecoded = false; });
}

void MessageConverter::clear()
{
    // With no id stored, the next page read sets the oldest id afresh, even if it is higher than
    // the former one.
    m_oldestMessageId.clear();
}

const QPixmap &MessageConverter::avatar()
{
    // The flag, not a null test on the pixmap, tells whether decoding was done. An icon that does
    // not decode is therefore not tried again for each message.
    if (!m_avatarDecoded) {
        m_avatar = m_conversation ? decodePicture(m_conversation->iconData()) : QPixmap();
        m_avatarDecoded = true;
    }
    return m_avatar;
}

ZK_User *MessageConverter::findUser(int id) const
{
    // idOf() gives 0 for an absent id, so such an item finds no user here and the store is not
    // asked.
    if (!m_store || id <= 0)
        return nullptr;
    if (ZK_User *user = m_store->findUserById(id))
        return user;
    // Members of a group chat who are not the user's contacts live beside
    // the contacts; their messages must not be lost.
    return isGroupChat() ? m_store->findOnlyForChatUser(id) : nullptr;
}

QString MessageConverter::notAuthenticText()
{
    return tr("Подлинность сообщения не подтверждена");
}

QString MessageConverter::shownText(const QString &base64, int keyVersion, int from, int messageId,
                                    const QDateTime &time, bool *notAuthentic)
{
    // Cleared before the early returns, so the caller's flag is defined on each path.
    if (notAuthentic)
        *notAuthentic = false;
    if (!m_conversation)
        return {};
    // The key has to be the one of the item's own version; an empty key ends in the same empty
    // result as a failed decryption.
    const QByteArray key = m_conversation->groupKey(keyVersion);
    if (key.isEmpty())
        return {};
    QByteArray clear = ZK_Crypt::decrypt(QByteArray::fromBase64(base64.toLatin1()), key);
    // The visible text ends at the first zero byte: "Hi", a zero and further bytes show as "Hi",
    // while a text without a zero byte shows whole. If the zero comes first the result is empty,
    // which convertItem() treats as undecryptable.
    const int end = clear.indexOf('\0');
    const QString visible = QString::fromUtf8(end < 0 ? clear : clear.left(end));
    if (visible.isEmpty())
        return {};
    // Without a store or a verifier there is no verdict, and the text is shown as decrypted.
    TextVerifier *verifier = m_store ? m_store->textVerifier() : nullptr;
    if (!verifier)
        return visible;
    TextVerifier::Text text;
    text.conversation = m_conversation;
    text.groupChat = isGroupChat();
    text.from = from;
    text.messageId = messageId;
    text.receivedSecs = time.toSecsSinceEpoch();
    text.keyVersion = keyVersion;
    text.key = key;
    // The verifier gets the whole decrypted buffer, including what follows the zero byte, so it
    // must not be cut to the visible part beforehand. Of the verdicts, NotAuthentic alone
    // withholds the text.
    text.clear = clear;
    // What is not authentic is never shown as the writer's text.
    if (verifier->verify(text) != TextVerifier::Verdict::NotAuthentic)
        return visible;
    if (notAuthentic)
        *notAuthentic = true;
    // The notice stands in for the text, so the item still becomes a record instead of counting as
    // undecryptable.
    return notAuthenticText();
}

// Takes the same steps as shownText() up to the visible part but does not ask the verifier, so the
// result says nothing about who wrote the text.
QString MessageConverter::decrypt(const QString &base64, int keyVersion)
{
    if (!m_conversation)
        return {};
    const QByteArray key = m_conversation->groupKey(keyVersion);
    if (key.isEmpty())
        return {};
    const QByteArray clear = ZK_Crypt::decrypt(QByteArray::fromBase64(base64.toLatin1()), key);
    const int end = clear.indexOf('\0');
    return QString::fromUtf8(end < 0 ? clear : clear.left(end));
}

QString MessageConverter::typeWord(const QJsonObject &item) const
{
    // A "type" wins over a "command". Without one, the command is mapped to the word convertItem()
    // knows: an item with only the command "newmsg" becomes "msg". A command not listed here
    // passes unchanged, and an item with neither gives an empty word and is skipped.
    const QString type = plainText(item, "type");
    if (!type.isEmpty())
        return type;
    const QString command = plainText(item, "command");
    if (command == QLatin1String("newmsg"))
        return QStringLiteral("msg");
    if (command == QLatin1String("newmsg_sd_text"))
        return QStringLiteral("msg_sd_started");
    if (command == QLatin1String("dialog_gk_request"))
        return QStringLiteral("gk_request");
    // The word for a file differs between kinds of conversation, so the subclass supplies it.
    if (command == fileSentCommand())
        return QStringLiteral("file_sent");
    return command;
}

// Sets *record only together with Outcome::Record; the other outcomes leave it null. The id, type
// and time are checked before the branches, so each record made here has a positive id and a valid
// time.
MessageConverter::Outcome MessageConverter::convertItem(const QJsonObject &item, BaseMessage **record)
{
    *record = nullptr;
    if (item.isEmpty())
        return Outcome::Skipped;
    const int id = idOf(item, "msg_id");
    if (id < 1)
        return Outcome::Skipped;
    const QString type = typeWord(item);
    if (type.isEmpty())
        return Outcome::Skipped;
    const QDateTime time = Json::toDateTime(item.value(QLatin1String("receivedtime")));
    if (!time.isValid())
        return Outcome::Skipped;

    const int from = idOf(item, "from");
    const bool own = from == m_ownId;
    const int keyVersion = Json::keyVersionOf(item.value(QLatin1String("key_version")));
    // Guards the system records that need a sender id but no user record. Branches that call
    // findUser() are covered by its own check.
    const bool fromValid = from > 0;
    // The setting is read for each item, so a change applies from the next item on. In a group
    // chat it has no effect.
    const bool hiddenCalls = !isGroupChat() && QuorvelSettings::Parameters::getInstance()->getHiddenCalls();

    if (type == QLatin1String("msg") || type == QLatin1String("newmsg")) {
        // The sender is looked up before decryption: a text from an unknown user is skipped and
        // does not count as undecryptable, which would end the page or throw.
        const ZK_User *sender = findUser(from);
        if (!sender)
            return Outcome::Skipped;
        bool notAuthentic = false;
        const QString text = shownText(plainText(item, "msg"), keyVersion, from, id, time, &notAuthentic);
        if (text.isEmpty())
            return Outcome::Undecryptable;
        // A number other than 0 means read. A missing or non-numeric "readed" comes out as 0 and
        // therefore as Sent.
        const auto state = plainNumber(item, "readed") != 0.0 ? BaseUserMessage::Read : BaseUserMessage::Sent;
        auto *message
            = new UserSimpleMessage(id, time, m_favorites, state, from, sender->name(), text, avatar());
        message->setNotAuthentic(notAuthentic);
        // A notice shown in place of a text is not the writer's words, so it is not searched for
        // the user's login. m_store can be used without a check because findUser() returns a
        // sender only when there is a store.
        if (isGroupChat() && !own && !notAuthentic)
            if (const ZK_User *me = m_store->ownRecord())
                message->setMentionsMe(Mentions::names(text, me->login()));
        *record = message;
    } else if (type == QLatin1String("subscribe_request")) {
        if (!fromValid)
            return Outcome::Skipped;
        *record = new SystemSubscribeRequestMessage(id, time, own);
    } else if (type == QLatin1String("subscribe_accepted") || type == QLatin1String("subscribe_canceled")) {
        if (!fromValid)
            return Outcome::Skipped;
        *record = new SystemSubscribeAnswerMessage(type == QLatin1String("subscribe_accepted")
                                                       ? SystemSubscribeAnswerMessage::Accepted
                                                       : SystemSubscribeAnswerMessage::Canceled,
                                                   id, time, own);
    } else if (type == QLatin1String("newmsg_sd") || type == QLatin1String("msg_sd")
               || type == QLatin1String("msg_sd_started")) {
        const ZK_User *sender = findUser(from);
        if (!sender)
            return Outcome::Skipped;
        const QJsonObject sd = objectFromText(plainText(item, "msg"));
        QString text;
        // Stays at 30 when "msg" holds no JSON object or an empty one; the record is then made
        // with an empty text.
        int lifetime = 30;
        if (!sd.isEmpty()) {
            const QString sealed = plainText(sd, "text");
            // An absent "text" is no failure and leaves the record's text empty. Only a sealed
            // text that yields nothing makes the item undecryptable.
            if (!sealed.isEmpty()) {
                text = shownText(sealed, keyVersion, from, id, time);
                if (text.isEmpty())
                    return Outcome::Undecryptable;
            }
            // With a non-empty object the default no longer counts: the lifetime comes from its
            // fields.
            lifetime = remainingLifetime(sd);
        }
        *record = new UserSdMessage(id, time, m_favorites, from, sender->name(), text, lifetime, own,
                                    type == QLatin1String("msg_sd_started"), avatar());
    } else if (type == QLatin1String("gk_request") || type == QLatin1String("chat_gk_request")) {
        const ZK_User *sender = findUser(from);
        if (!sender)
            return Outcome::Skipped;
        *record = new SystemGkRequestMessage(id, time, own, canSendKeys(), from, sender->name());
    } else if (type == QLatin1String("gk_sent") || type == QLatin1String("chat_gk_sent")) {
        // The record is built from both users, so one unknown end is enough to skip the item.
        const ZK_User *giver = findUser(from);
        const ZK_User *receiver = findUser(idOf(item, "to"));
        if (!giver || !receiver)
            return Outcome::Skipped;
        *record = new SystemGkSentMessage(id, time, giver, receiver);
    } else if (type == QLatin1String("contact_update")) {
        *record = new SystemContactUpdateMessage(id, time);
    } else if (type == QLatin1String("contact_delete")) {
        if (!fromValid)
            return Outcome::Skipped;
        *record = new SystemContactDeleteMessage(id, time, own);
    } else if (type == QLatin1String("chat_update")) {
        *record = new SystemChatUpdateMessage(id, time);
    } else if (type == QLatin1String("call_invite") || type == QLatin1String("call_invite_id")
               || type == QLatin1String("call_accept") || type == QLatin1String("call_reject")) {
        // Hidden calls drop invitations, answers and rejections of a personal conversation; missed
        // calls are handled in a branch that does not look at the setting.
        if (!fromValid || hiddenCalls)
            return Outcome::Skipped;
        // Stays Invite for both "call_invite" and "call_invite_id".
        SystemCallMessage::MessageType call = SystemCallMessage::Invite;
        if (type == QLatin1String("call_accept"))
            call = SystemCallMessage::Accept;
        else if (type == QLatin1String("call_reject"))
            call = SystemCallMessage::Reject;
        *record = new SystemCallMessage(call, id, time, own);
    } else if (type == QLatin1String("missing_call") && !isGroupChat()) {
        // In a group chat this type does not get here and becomes an UnknownMessage.
        if (!fromValid)
            return Outcome::Skipped;
        *record = new SystemCallMessage(SystemCallMessage::Missing, id, time, own);
    } else if (type == QLatin1String("file_sent")) {
        const ZK_User *sender = findUser(from);
        if (!sender)
            return Outcome::Skipped;
        const ZKBaseChat::KeyTable &keys = m_conversation->groupKeys();
        const auto key = keys.constFind(keyVersion);
        // Nothing is decrypted here; the key entry alone decides. An entry with an empty key still
        // passes when it is marked valid, while a missing version, or an entry neither filled nor
        // valid, makes the file undecryptable.
        if (key == keys.constEnd() || (key->key.isEmpty() && !key->valid))
            return Outcome::Undecryptable;
        // The file details are plain JSON. If they cannot be parsed the fields are read from an
        // empty object, and the record is made all the same.
        const QJsonObject meta = objectFromText(plainText(item, "msg"));
        UserFileMessage::FileInfo file;
        file.name = Json::toString(meta.value(QLatin1String("name")));
        file.size = Json::toInt(meta.value(QLatin1String("size")));
        file.key = Json::toString(meta.value(QLatin1String("key")));
        file.keyVersion = keyVersion;
        *record = new UserFileMessage(m_conversation, time, isGroupChat() ? false : m_favorites, from,
                                      sender->name(), file, id, QPixmap());
    } else {
        *record = new UnknownMessage(id, time, type);
    }
    return Outcome::Record;
}

// Returns new records oldest first. With throwOnFailure an undecryptable text throws, and the
// stored oldest id stays as it was; without it the text becomes a placeholder that ends the page.
QVector<BaseMessage *> MessageConverter::getMessages(const QJsonArray &items, bool throwOnFailure)
{
    if (isGroupChat())
        qCInfo(lcJsonChatAdapter)
            << "QVector<BaseMessage *> JsonChatAdapter::getMessages(const QJsonArray &, bool)"
            << throwOnFailure;
    QVector<BaseMessage *> result;
    if (items.isEmpty() || !m_conversation)
        return result;

    // The oldest id of every item read, converted or skipped: a page whose
    // oldest items make no record must not be asked for again.
    int oldestRead = 0;
    for (const QJsonValue &value : items) {
        if (!value.isObject())
            continue;
        const QJsonObject item = value.toObject();
        const int itemId = idOf(item, "msg_id");
        if (itemId >= 1 && (oldestRead == 0 || itemId < oldestRead))
            oldestRead = itemId;
        // Worked out here because the outcome does not tell a file from a text, and the two fail
        // differently.
        const bool isFile = typeWord(item) == QLatin1String("file_sent");
        BaseMessage *record = nullptr;
        const Outcome outcome = convertItem(item, &record);
        if (outcome == Outcome::Record) {
            result.append(record);
            continue;
        }
        if (outcome == Outcome::Skipped)
            continue;
        // An undecryptable file does not throw even for a live event; it gets the placeholder.
        // Before a throw the records made so far are deleted, since the caller will not receive
        // them.
        if (throwOnFailure && !isFile) {
            qDeleteAll(result);
            throw std::runtime_error(decryptFailureText());
        }
        result.append(new SystemUndecryptedMessage(
            idOf(item, "msg_id"), Json::toDateTime(item.value(QLatin1String("receivedtime")))));
        // Items after the failed one are neither converted nor counted in oldestRead. With ids 50,
        // 49, 48 and 49 undecryptable, the result is the placeholder for 49 followed by 50, and
        // the oldest id read is 49.
        break;
    }
    // Items arrive newest first; records run oldest first.
    std::reverse(result.begin(), result.end());

    // The stored id only moves down: with "48" stored, a live item 60 leaves it alone and a page
    // reaching 30 changes it to "30".
    if (oldestRead >= 1 && (m_oldestMessageId.isEmpty() || m_oldestMessageId.toInt() > oldestRead))
        m_oldestMessageId = QString::number(oldestRead);
    return result;
}

BaseMessage *MessageConverter::getMessage(QJsonObject *item)
{
    if (!item)
        return nullptr;
    // The array holds at most one record, so the first is the answer. A skipped item gives an
    // empty list and thus null.
    const QVector<BaseMessage *> records = getMessages(QJsonArray {*item}, true);
    return records.isEmpty() ? nullptr : records.first();
}

BaseMessage *MessageConverter::ownText(int localId, const QString &text)
{
    // The own record may be missing from the store; the row is still made, with an empty name.
    const ZK_User *me = findUser(m_ownId);
    return new UserSimpleMessage(localId, QDateTime::currentDateTime(), m_favorites, BaseUserMessage::Pending,
                                 m_ownId, me ? me->name() : QString(), text, avatar());
}

#include "moc_MessageConverter.cpp"
