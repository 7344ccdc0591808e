// Incoming server messages: parsing, the contact-list gate and the command
// table.

#include "WSClient.h"

#include "ContactList.h"
#include "Json.h"
#include "LogMasking.h"
#include "Parameters.h"
#include "SearchList.h"
#include "Settings.h"
#include "WholeNumber.h"
#include "ZKBaseChat.h"
#include "ZK_Crypt.h"
#include "network_logging.h"

#include <QJsonDocument>
#include <QPointer>

#include <limits>
#include <utility>

namespace Json = QuorvelCommon::Json;

// One row of the command table: a handler of the client's own, or a signal
// that receives the message (by pointer or by reference).
struct WSClient::DispatchRow
{
    // A row has exactly one of its three pointers set. dispatch() tests the first two and calls
    // the third without a test, so a row with none set would call through a null member pointer.
    void (WSClient::*handler)(QJsonObject &) = nullptr;
    // The pointer refers to a local object of onTextMessageReceived(). A slot must read it before
    // returning and must not keep it, and a queued connection would receive it too late.
    void (WSClient::*pointerSignal)(QJsonObject *) = nullptr;
    // Qt copies an argument passed by reference for a queued slot, so this form does not have the
    // lifetime limit of the pointer form.
    void (WSClient::*objectSignal)(const QJsonObject &) = nullptr;
};

namespace {

// Milliseconds between a "not_authorized" message and the signal that reports it.
constexpr int kNotAuthorizedDelay = 300;

// Unread counts come from the server; their sum must not overflow.
int saturatedSum(qint64 total)
{
    // The sum is clamped in 64 bits before the cast. A total of 3000000000 gives 2147483647, where
    // a bare cast would turn it into a negative number.
    return static_cast<int>(
        qBound<qint64>(std::numeric_limits<int>::min(), total, std::numeric_limits<int>::max()));
}

} // namespace

// Maps the exact, case-sensitive command text to its receiver. The table is built by the lambda on
// the first call and is constant afterwards, so the reference and the iterators taken from it stay
// valid. A new incoming command needs one row here; without it the message ends in response().
const QHash<QString, WSClient::DispatchRow> &WSClient::dispatchTable()
{
    static const QHash<QString, DispatchRow> table = [] {
        QHash<QString, DispatchRow> rows;
        // The three helpers differ only in which pointer of the row they fill, and the signature
        // of the method decides which one compiles. insert() replaces an existing row, so naming a
        // command twice silently keeps the last row.
        const auto handle = [&rows](const char *command, void (WSClient::*handler)(QJsonObject &)) {
            rows.insert(QString::fromLatin1(command), DispatchRow {handler, nullptr, nullptr});
        };
        const auto emits = [&rows](const char *command, void (WSClient::*signal)(QJsonObject *)) {
            rows.insert(QString::fromLatin1(command), DispatchRow {nullptr, signal, nullptr});
        };
        const auto emitsObject = [&rows](const char *command, void (WSClient::*signal)(const QJsonObject &)) {
            rows.insert(QString::fromLatin1(command), DispatchRow {nullptr, nullptr, signal});
        };

        handle("change_session", &WSClient::handleChangeSession);
        handle("auth_failed", &WSClient::handleAuthFailed);
        handle("not_authorized", &WSClient::handleNotAuthorized);
        handle("auth", &WSClient::handleAuth);
        handle("logout", &WSClient::handleLogout);
        handle("login", &WSClient::handleLogin);
        handle("contact_list", &WSClient::handleContactList);
        handle("unreaded", &WSClient::handleUnreaded);
        handle("unread_updated", &WSClient::handleUnreadUpdated);
        // Commands registered with emits() pass on unchecked and unparsed; each slot has to cope
        // with missing or odd fields itself.
        emits("readed_msg", &WSClient::readed_msg);
        emits("history_recv", &WSClient::historyReceived);
        emits("history_deleted", &WSClient::historyDeleted);
        emits("newmsg", &WSClient::messageReceived);
        emits("newmsg_sd", &WSClient::messageSDReceived);
        emits("newmsg_sd_text", &WSClient::showSDtext);
        emits("msg_sd_started", &WSClient::messageSDStarted);
        emits("remove_dialog_msg_by_id", &WSClient::removeDialogMsgById);
        emits("chat.messages.wasRead", &WSClient::messagesRead);
        emits("call_invite_id", &WSClient::call_invite_id);
        emits("call_busy", &WSClient::call_busy);
        emits("call_offline", &WSClient::call_offline);
        emits("call_invite", &WSClient::call_invite);
        emits("call_accept", &WSClient::call_accept);
        emits("call_sdp", &WSClient::call_sdp);
        emits("call_reject", &WSClient::call_reject);
        emits("call_recall", &WSClient::call_recall);
        emits("missing_call", &WSClient::missing_call);
        emits("dialog_file_uploading", &WSClient::dialog_file_upload_started);
        emits("dialog_file_sent", &WSClient::dialog_file_sent);
        emits("representative_request", &WSClient::representative_request);
        emits("representative_accept", &WSClient::representative_accept);
        emits("representative_reject", &WSClient::representative_reject);
        // A timeout reaches listeners as a rejection. The message is passed whole, so its
        // "command" still tells the two apart.
        emits("representative_timeout", &WSClient::representative_reject);
        emits("status", &WSClient::status);
        emits("contact_sent", &WSClient::contact_sent);
        emits("contact_delete", &WSClient::contact_delete);
        emits("contact_update", &WSClient::getContactResult);
        emits("call_rezezuduzurer_ok", &WSClient::rezezuduzurer_ok);
        emits("call_connection_established", &WSClient::connection_established);
        emits("create_group", &WSClient::create_group);
        emits("update_group", &WSClient::update_group);
        emits("delete_group", &WSClient::delete_group);
        emits("move_user_to_group", &WSClient::move_user_to_group);
        emits("move_company_to_group", &WSClient::move_company_to_group);
        handle("search", &WSClient::handleSearch);
        emits("subscribe_request", &WSClient::subscribe_request);
        emits("subscribe_accepted", &WSClient::subscribe_accepted);
        emits("subscribe_canceled", &WSClient::subscribe_canceled);
        handle("save_user_keys", &WSClient::handleSaveUserKeys);
        emits("group_key", &WSClient::group_key);
        emits("group_key_absent", &WSClient::group_key_absent);
        emits("server_groups_info", &WSClient::server_groups_info);
        emits("server_group_names", &WSClient::server_group_names);
        emits("dialog_gk_request", &WSClient::dialog_gk_request);
        emits("public_key", &WSClient::user_public_key);
        emits("keys.public_key.fetch", &WSClient::user_public_keys);
        emits("gk_sent", &WSClient::gk_sent);
        handle("account_props", &WSClient::handleAccountProps);
        emits("invite_user_exists", &WSClient::invite_user_exists);
        emits("invite_sended", &WSClient::invite_sended);
        emits("chat_update", &WSClient::chat_update);
        emits("chat_msg", &WSClient::chat_message);
        emits("history_chat_recv", &WSClient::history_chat_recv);
        handle("server_info", &WSClient::handleServerInfo);
        emits("chat_removed", &WSClient::chat_removed);
        emits("chat_history_cleared", &WSClient::chat_history_cleared);
        emits("chat_file_uploading", &WSClient::chat_file_upload_started);
        emits("chat_file_sent", &WSClient::chat_file_sent);
        emits("remove_chat_msg_by_id", &WSClient::remove_chat_msg_by_id);
        emits("chat_gk_request", &WSClient::chat_gk_request);
        emits("chat_gk_sent", &WSClient::chat_gk_sent);
        emits("chat_call_invite", &WSClient::chat_call_invite);
        handle("list_invites", &WSClient::handleListInvites);
        handle("check_registration_code", &WSClient::handleCheckRegistrationCode);
        handle("regist_user", &WSClient::handleRegistUser);
        handle("password_reset_requested", &WSClient::handlePasswordResetRequested);
        handle("password_reseted", &WSClient::handlePasswordReseted);
        emits("listFiles", &WSClient::init_files_list);
        // Both spellings of the command lead to the same signal, so both rows are needed for
        // either to be understood. The two rows for the block password below work alike.
        emits("deteleFile", &WSClient::deleteFileResult);
        emits("deleteFile", &WSClient::deleteFileResult);
        emitsObject("change_block_password", &WSClient::change_block_password);
        emitsObject("changeBlockPassword", &WSClient::change_block_password);
        emitsObject("get_session_list", &WSClient::onSessionList);
        emitsObject("terminate_session", &WSClient::onTerminateSession);
        emitsObject("getNewUserSearchCode", &WSClient::onUserSearchCode);
        emitsObject("create_admin_invite", &WSClient::onSendInvite);
        emits("chatCall.Notification.Ringing", &WSClient::chatCallRinging);
        emits("chatCall.Notification.UserAnswered", &WSClient::chatCallUserAnswered);
        emits("chatCall.Notification.Payload", &WSClient::chatCallPayload);
        emits("chatCall.GetState", &WSClient::chatCallState);
        emits("chatCall.GetP2PStates", &WSClient::chatCallP2pStates);
        emits("chatCall.Notification.Finished", &WSClient::chat_call_finished);
        emits("chatCall.Notification.UserHangUp", &WSClient::chatCallUserHangedUp);
        emits("file_storage.file.search", &WSClient::chat_files_found);
        return rows;
    }();
    return table;
}

// Takes each text frame through the same steps: parse it, refuse what breaks the protocol, hold it
// back while the contact list is awaited, then dispatch it. After the contact list itself, the
// held messages follow in the order they arrived: "newmsg", "status", "contact_list" are handled
// as "contact_list", "newmsg", "status".
void WSClient::onTextMessageReceived(const QString &message)
{
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
    // Tested first so that the masked text is not built for each frame when nobody logs it.
    if (wsFrameLogger().isDebugEnabled()) {
        // Secrets are masked; text that is not JSON is not logged at all.
        const QString logText = document.isNull()
            ? QStringLiteral("(not JSON, %1 characters)").arg(message.size())
            : LogMasking::masked(document);
        qCDebug(wsFrameLogger).noquote() << "received" << logText;
    }
    // A null document means the text could not be parsed. As with the other protocol errors, the
    // link is stopped first and the error announced after.
    if (document.isNull()) {
        stop();
        emit criticalError(tr("Ошибка протокола"));
        return;
    }

    // A JSON array parses too, but gives an empty object here and is then refused for having no
    // command.
    QJsonObject object = document.object();
    if (!object.contains(QLatin1String("command"))) {
        stop();
        emit criticalError(tr("Ошибка протокола, нет команды"));
        return;
    }
    // A command that is present but not a string becomes empty text. It is no protocol error; it
    // finds no row and ends in response().
    const QString command = object.value(QLatin1String("command")).toString();
    // Checked ahead of the gate below, so this message stops the link even while the contact list
    // is awaited instead of waiting in the queue.
    if (command == QLatin1String("unsupported_protocol_version")) {
        stop();
        emit criticalError(tr("Неподдерживаемая версия протокола"));
        return;
    }
    // While the flag is set, everything but the list waits, refusals and session messages
    // included. The message is stored whole, because its command is read from it again later.
    if (m_awaitingContactList && command != QLatin1String("contact_list")) {
        // Handed on once the contact list they may refer to is applied.
        m_heldMessages.append(object);
        return;
    }
    dispatch(object, command);
    // handleContactList() clears the flag. If it is set again by now, another list has been asked
    // for, and the held messages go on waiting for that one.
    if (command != QLatin1String("contact_list") || m_awaitingContactList)
        return;
    const int serial = m_linkSerial;
    // The member is emptied before the replay, so anything held anew meanwhile goes into a fresh
    // list and not into the one being walked.
    const QList<QJsonObject> held = std::exchange(m_heldMessages, {});
    // Each message is copied because dispatch() wants an object it may change.
    for (QJsonObject message : held) {
        // A held message may end the link or start a new one: the rest
        // belonged to the old one.
        if (serial != m_linkSerial)
            break;
        dispatch(message, message.value(QLatin1String("command")).toString());
    }
}

void WSClient::dispatch(QJsonObject &object, const QString &command)
{
    // While an account request is running, a refusal belongs to that request and not to the
    // sign-in. Returning here keeps handleAuthFailed() and handleNotAuthorized() from clearing the
    // password hash and reporting a wrong password. endsAccountRequest() comes before the
    // comparison, so during a request it is asked about each dispatched command, not just the two
    // refusals.
    if (m_accountRequest != AccountRequest::None && !endsAccountRequest(command)
        && (command == QLatin1String("not_authorized") || command == QLatin1String("auth_failed"))) {
        failAccountRequest(tr("Сервер отклонил запрос. Повторите попытку позже."));
        return;
    }
    const QHash<QString, DispatchRow> &table = dispatchTable();
    const auto row = table.constFind(command);
    // An unknown command is no error: the whole message is handed to whoever listens to
    // response().
    if (row == table.constEnd()) {
        emit response(object);
        return;
    }
    if (row->handler)
        (this->*(row->handler))(object);
    else if (row->pointerSignal)
        (this->*(row->pointerSignal))(&object);
    else
        (this->*(row->objectSignal))(object);
}

// The saved session and m_nextSessionOTC are dropped before the link is stopped, so neither is
// left over for the next link to use.
void WSClient::handleChangeSession(QJsonObject &)
{
    m_settings->clearSession();
    m_nextSessionOTC.clear();
    stop();
    emit criticalError(tr("Ваша сессия скомпроментирована. Пожалуйста, переподключитесь."));
}

// Clears the stored hash and, unless m_plainRelogin is already set, tries the plain login. When
// retryPlainLogin() returns true the retry has taken over and the user must not see an error yet.
// With the flag set, a second refusal ends the sign-in, which keeps this from going round in a
// loop.
void WSClient::handleAuthFailed(QJsonObject &)
{
    endSignInPhase();
    m_parameters->clearPasswordHash1();
    if (!m_plainRelogin && retryPlainLogin())
        return;
    failSignIn(tr("Неправильный логин или пароль"));
}

// The test on m_plainRelogin is the reverse of the one in handleAuthFailed(): here the plain login
// is tried only when the flag is set.
void WSClient::handleNotAuthorized(QJsonObject &)
{
    endSignInPhase();
    m_parameters->clearPasswordHash1();
    if (m_plainRelogin && retryPlainLogin())
        return;
    // The client is the timer's context object, so the call is dropped if the client is destroyed
    // before the delay is over.
    QTimer::singleShot(kNotAuthorizedDelay, this, [this] { emit checkPasswordError(); });
}

void WSClient::handleAuth(QJsonObject &message)
{
    // The user's answer is awaited now, not the server's.
    endSignInPhase();
    // An answer that arrives during a logout must not set an id or ask the user for a code. The
    // sign-in phase has been ended above all the same.
    if (m_loggingOut)
        return;
    // The id is set before the login is complete, and handleLogin() sets it again from "id". A
    // value that is no id becomes 0.
    m_parameters->setId(Json::toIdOrZero(message.value(QLatin1String("uup_id"))));
    sendServerMessage(QStringLiteral("getServerInfo"), QJsonObject());
    emit auth(Json::toString(message.value(QLatin1String("code"))));
}

// Clears the account's state first and emits logout() last, so slots already see a signed-out
// client. A new secret kept for the length of a session has to be cleared here as well.
void WSClient::handleLogout(QJsonObject &message)
{
    m_loggingOut = false;
    m_parameters->clearId();
    m_parameters->setLoggedIn(false);
    // The session is over: its secrets go with it.
    m_parameters->clearPrivateKey();
    m_parameters->clearPasswordHash1();
    m_parameters->setStretchLogin(QString());
    // A password change still waiting for its answer holds the new Hash1.
    m_pendingPasswordHash1.fill('\0');
    // clear() alone would give up the buffer without overwriting it, hence the fill before it.
    m_pendingPasswordHash1.clear();
    ZK_Crypt::forgetDecodedKeys();
    contacts()->forgetGroupKeys();
    m_crypt->forgetRequests();
    m_crypt->contactKeys()->close();
    // With no owner noted, the next login counts as a new one even for the same account, and
    // starts with empty key stores.
    m_groupKeysOwner.clear();
    emit logout(&message);
}

// Decides how the sign-in goes on. A first login runs through the private key, openContactKeys(),
// getContactList(), handleContactList() and handleUnreaded(), which ends it with
// contactListReceived(). A login while already signed in stops early with loginSuccess(). An
// "error" status drops the signed-in state and the private key, while an unknown status is only
// reported.
void WSClient::handleLogin(QJsonObject &message)
{
    const QString status = Json::toString(message.value(QLatin1String("status")));
    endSignInPhase();
    forgetPlainLogin();
    if (status == QLatin1String("error")) {
        m_parameters->setLoggedIn(false);
        m_parameters->clearPrivateKey();
        ZK_Crypt::forgetDecodedKeys();
        emit criticalError(Json::toString(message.value(QLatin1String("error"))));
        return;
    }
    if (status != QLatin1String("ok")) {
        emit criticalError(tr("Неожиданное значение статуса: ") + status);
        return;
    }

    m_parameters->setId(Json::toIdOrZero(message.value(QLatin1String("id"))));
    // A later start unlocks this session, if the server keeps it, with the
    // form sign-in sends for this login.
    if (!m_signInLogin.isEmpty() && m_settings->sessionLogin() != m_signInLogin)
        m_settings->setSessionLogin(m_signInLogin);
    const QJsonValue admin = message.value(QLatin1String("admin"));
    // A missing or null "admin" means no; only a value that is there is converted.
    const bool isAdmin = admin.isUndefined() || admin.isNull() ? false : Json::toBool(admin);
    // Emitted ahead of the check below, so listeners learn the admin flag on a repeated login too.
    emit login(isAdmin);

    // Already signed in: the private key, the key stores and the contact list are left as they
    // are.
    if (m_parameters->isLoggedIn()) {
        emit loginSuccess();
        return;
    }
    m_parameters->setLoggedIn(true);
    // Keys held from an earlier session of another account or server would
    // never give way to this one's (answers only add): they go. The same
    // account signing in again after a lost link keeps them, and with them
    // its open conversations.
    const QString keysOwner
        = m_settings->getCurrentServer() + QLatin1Char('#') + QString::number(m_parameters->getId());
    // The server is part of the owner because ids are unique only within one server: account 7
    // gives "A#7" on server A and "B#7" on server B, and changing between them clears the keys.
    if (keysOwner != m_groupKeysOwner) {
        contacts()->forgetGroupKeys();
        m_crypt->forgetRequests();
        ZK_Crypt::forgetDecodedKeys();
        m_groupKeysOwner = keysOwner;
    }
    const QByteArray privateKey = Json::toString(message.value(QLatin1String("priv_key"))).toLocal8Bit();
    if (privateKey.isEmpty()) {
        // No key pair yet: the new one goes to the server, which answers
        // with "save_user_keys".
        startSignInPhase();
        m_crypt->generateKeys();
        return;
    }
    // The contact list is asked for only from the callback, so a key that cannot be decrypted ends
    // the sign-in before any contacts are requested.
    if (decryptPrivateKey(privateKey)) {
        // The store is sealed under the key pair: opened once it is open,
        // and the contacts' keys are checked against it.
        openContactKeys([this] { getContactList(); });
    } else {
        failSignIn(tr("Ошибка расшифровки приватного ключа."));
    }
}

// Opens the user's store of contact keys and then runs the given step, which may happen before
// this returns or later from the store's callback. Callers therefore put everything that needs the
// store into that step. The state handed to the callback is not looked at, so the sign-in goes on
// whatever the outcome; only if the client is gone by then does the step not run.
void WSClient::openContactKeys(std::function<void()> then)
{
    const int userId = m_parameters->getId();
    ContactKeys *keys = m_crypt->contactKeys();
    const QString path = m_settings->contactKeysFile(userId);
    // Without a valid id there is no user whose store could be opened, so the sign-in goes on
    // without one. This has to come before the step is moved into the lambda below.
    if (userId <= 0) {
        then();
        return;
    }
    // Holds a plain pointer to the client. That is enough because it runs either straight from
    // this method or behind the callback's check that the client still exists.
    const auto opened = [this, userId, keys, then = std::move(then)] {
        // No user setting: the organisation's preset or lock, else off.
        keys->setRequireVerified(
            m_settings->policy()
                .inForce(QuorvelSettings::OrganisationPolicy::kRequireVerifiedKeys, QVariant(), false)
                .toBool());
        // From now on a missing store is told from a first sign-in here. The
        // note is written by the store's writer after the store: a settings
        // write waits for the disk, and this is the sign-in's answer.
        m_settings->keepContactKeysMark(userId);
        // Only a store not yet sealed for this user needs the note written.
        if (!m_settings->contactKeysSealed(userId))
            keys->noteStore(m_settings->contactKeysNoteFile(), m_settings->contactKeysNoteKey(userId));
        then();
    };
    // The store at this path is open already, as after a lost link. It is not read again, but the
    // verification rule is still set anew, so a changed policy takes effect.
    if (keys->path() == path) {
        opened();
        return;
    }
    // Read and decrypted on the store's own thread: the window goes on
    // meanwhile, and the contact list is asked for once the store is open.
    keys->openInBackground(path, m_settings->hasContactKeys(userId), m_settings->contactKeysSealed(userId),
                           [client = QPointer<WSClient>(this), opened](ContactKeys::StoreState) {
                               // The store may outlive this link (they are owned apart).
                               if (client)
                                   opened();
                           });
}

// The order matters. The contacts are loaded before their keys are checked, and the unread counts
// are asked for last because handleUnreaded() looks its conversations up in this store. Clearing
// the flag is what lets onTextMessageReceived() release the held messages once this returns.
void WSClient::handleContactList(QJsonObject &message)
{
    m_awaitingContactList = false;
    endSignInPhase();
    const int ownId = m_parameters->getId();
    ContactList *store = contacts();
    store->loadContactList(message, ownId);
    store->setMyId(ownId);
    // Every contact's key passes the check of the remembered keys.
    m_crypt->takeContactKeys();
    getUnreaded();
}

// Applies the counts for dialogs and chats and completes the sign-in. With {"user": {"12": 3},
// "chat": {"12": 5}} dialog 12 gets 3, chat 12 gets 5 and the total is 8. Missing sections read as
// empty, and both signals are emitted even then, so a sign-in does not hang on an empty answer.
void WSClient::handleUnreaded(QJsonObject &message)
{
    const QJsonObject info = message.value(QLatin1String("info")).toObject();
    const QJsonObject users = info.value(QLatin1String("user")).toObject();
    const QJsonObject chats = info.value(QLatin1String("chat")).toObject();
    const int ownId = m_parameters->getId();
    ContactList *store = contacts();
    qint64 total = 0;

    const auto apply = [store, &total](const QJsonObject &counts, ContactList::TypeChat type, int skipId) {
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            const std::optional<int> id = Json::idFromText(it.key());
            // Names that are no id are skipped. The user's own id is skipped among dialogs only,
            // so such an entry neither changes a conversation nor adds to the total.
            if (!id || (type == ContactList::Dialog && *id == skipId))
                continue;
            // Counts for conversations the contact list does not hold are ignored and not added
            // up.
            ZKBaseChat *chat = store->baseChatById(*id, type);
            if (!chat)
                continue;
            // A value that is no count leaves the conversation's count as it was.
            if (const std::optional<int> count = Json::toCount(it.value()))
                chat->setUnreadCount(*count);
            else
                qCWarning(wsClientLogger) << "unreaded: the count" << it.value().toVariant()
                                          << "of conversation" << *id << "is no count; ignored";
            // Adds the conversation's own count, not the received one. If it stood at 4 and the
            // value was refused, it stays at 4 and 4 goes into the total.
            total += chat->unreadCount();
        }
    };
    apply(users, ContactList::Dialog, ownId);
    // Chat ids are their own number space: a chat may share the user's id.
    apply(chats, ContactList::GroupChat, ownId);

    emit setUnreadCount(saturatedSum(total));
    emit contactListReceived();
}

// Sets one conversation's count to the value received; it is a new count, not a difference to add.
void WSClient::handleUnreadUpdated(QJsonObject &message)
{
    const QString type = message.value(QLatin1String("type")).toString();
    const std::optional<int> id = Json::toId(message.value(QLatin1String("id")));
    const std::optional<int> count = Json::toCount(message.value(QLatin1String("count")));
    if (!count) {
        qCWarning(wsClientLogger) << "unread_updated: the count"
                                  << message.value(QLatin1String("count")).toVariant()
                                  << "is no count; ignored";
        return;
    }
    ContactList *store = contacts();
    // Stays null for a bad id, an unknown type or a conversation not in the store, and the message
    // is then dropped. A chat that was found implies that id has a value, which the emit below
    // relies on.
    ZKBaseChat *chat = nullptr;
    if (id && type == QLatin1String("user"))
        chat = store->baseChatById(*id, ContactList::Dialog);
    else if (id && type == QLatin1String("chat"))
        chat = store->baseChatById(*id, ContactList::GroupChat);
    if (!chat)
        return;
    chat->setUnreadCount(*count);
    // Called after the new count is set, so the recount can take it in.
    store->countSumUnread();
    emit unreadUpdated(type, *id, *count);
}

// searchResult() is emitted for every answer, so a listener that waits for one hears back even
// when nothing was found.
void WSClient::handleSearch(QJsonObject &message)
{
    SearchList list(contacts());
    list.loadJson(message);
    emit searchResult(list);
}

// Continues a first sign-in from the point where handleLogin() had new keys made. It decrypts the
// private key as the server sent it back, not the local one, so the sign-in goes on only if the
// server's copy can be opened.
void WSClient::handleSaveUserKeys(QJsonObject &message)
{
    const QByteArray stored
        = Json::toString(message.value(QLatin1String("private_key_aes_hash1"))).toLocal8Bit();
    if (decryptPrivateKey(stored)) {
        openContactKeys([this] { getContactList(); });
    } else {
        failSignIn(tr("Ошибка расшифровки приватного ключа."));
    }
}

void WSClient::handleAccountProps(QJsonObject &message)
{
    // "saved" alone is not enough, since it may answer a change of other settings; only a waiting
    // hash marks it as a password change. The result is kept because the hash is cleared before
    // the last check. With any other status the waiting hash stays.
    const bool passwordSaved
        = Json::toString(message.value(QLatin1String("status"))) == QLatin1String("saved")
        && !m_pendingPasswordHash1.isEmpty();
    if (passwordSaved) {
        m_parameters->setPasswordHash1(m_pendingPasswordHash1);
        m_parameters->setStretchLogin(m_pendingStretchLogin);
        m_pendingPasswordHash1.fill('\0');
        m_pendingPasswordHash1.clear();
    }
    // Both signals come after the new hash is in place, so slots work with the new password. The
    // general result is emitted for any status, passwordChanged() only after a saved password.
    emit accountSettingsChangeResult(&message);
    if (passwordSaved)
        emit passwordChanged();
}

// Takes the server's configuration, which handleAuth() asks for with "getServerInfo".
void WSClient::handleServerInfo(QJsonObject &message)
{
    const QJsonObject config = message.value(QLatin1String("config")).toObject();
    m_parameters->setServerInfo(config);
    QJsonObject iceServers;
    // The list is wrapped again under its own name. If the server names none, an empty object is
    // still emitted, so servers set earlier can be replaced by nothing.
    if (config.contains(QLatin1String("iceServers")))
        iceServers.insert(QStringLiteral("iceServers"), config.value(QLatin1String("iceServers")));
    emit setIceServers(iceServers);
    if (m_settings->isUpdate())
        emit startUpdater();
}

// Does nothing, but its row in the table has an effect: without it dispatch() would pass the
// message to response().
void WSClient::handleListInvites(QJsonObject &)
{
}

// Only the text "ok" accepts the code. A missing status, another type or any other text counts as
// a rejection.
void WSClient::handleCheckRegistrationCode(QJsonObject &message)
{
    const QJsonValue status = message.value(QLatin1String("status"));
    if (status.isString() && status.toString() == QLatin1String("ok"))
        emit registrationCodeAccepted(message.value(QLatin1String("code")).toString());
    else
        emit registrationCodeRejected();
}

// Success is the absence of errors; no status is read. On failure only the names are passed on:
// {"errors": {"email": "taken"}} gives the list ["email"], without the text.
void WSClient::handleRegistUser(QJsonObject &message)
{
    const QJsonObject errors = message.value(QLatin1String("errors")).toObject();
    if (errors.isEmpty())
        emit registrationSuccess();
    else
        emit registrationFailed(errors.keys());
}

// Any status other than "success", a missing one included, is reported as false.
void WSClient::handlePasswordResetRequested(QJsonObject &message)
{
    emit passwordResetRequestResult(Json::toString(message.value(QLatin1String("status")))
                                    == QLatin1String("success"));
}

// Reports the reset itself, by the same rule as the request for it above.
void WSClient::handlePasswordReseted(QJsonObject &message)
{
    emit passwordResetResult(Json::toString(message.value(QLatin1String("status")))
                             == QLatin1String("success"));
}
