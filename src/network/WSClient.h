#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

#include "CLDeclarations.h"

class QWebSocket;
class QNetworkRequest;
class QUrl;
class ZK_Crypt;
class ContactList;
class SearchList;
class ZK_User;
class ZKModelAbstract;

namespace QuorvelSettings {
class Settings;
class Parameters;
} // namespace QuorvelSettings

// The client's one connection to its messenger server: a TLS WebSocket to
// "wss://" + the server address. It writes every outgoing command frame
// ("<command>=<compact JSON>"), keeps the link alive with pings and a silence
// watchdog, and dispatches every incoming message either inside the client
// (sign-in, contact list, unread counts, server information) or as one signal
// per command; anything it does not know goes out through response() to the
// request layer.
//
// The link is split over three sources: WSClient.cpp (socket, timers,
// frames), WSClientDispatch.cpp (incoming messages) and the two command
// files (request slots).
class WSClient : public QObject
{
    Q_OBJECT

public:
    // A link that went (a cable out, a network changed, a server frozen)
    // closes nothing: only pongs that stop coming tell. A ping every 5 s and
    // the link counted as lost after 15 s without a pong: the banner shows
    // and says it within 10-15 s of the outage, not a minute later.
    static constexpr int kDefaultPingInterval = 5000;
    static constexpr int kDefaultKillConnectionInterval = 15000;
    // A watchdog that fires this much later than asked found the program
    // itself busy: a pong may be waiting unread, so it asks once more.
    static constexpr int kBusySlack = 2000;
    // Each step before the user is signed in (TLS and upgrade, the server's
    // "auth", the login answer, the key pair, the contact list) must end
    // within this time.
    static constexpr int kDefaultSignInPhaseTimeout = 60000;
    // Registration and password-reset requests wait this long for their answer.
    static constexpr int kDefaultAccountRequestTimeout = 30000;
    // Larger messages close the link instead of exhausting memory.
    static constexpr qint64 kMaxIncomingMessageSize = 64 * 1024 * 1024;
    // How many messages a conversation pane's history page asks for ("count").
    static constexpr int kHistoryPageSize = 10;

    // The sign-in requests answered outside a session; while one is pending,
    // a refusal of the server or a time-out ends it with an error text.
    enum class AccountRequest { None, RegistrationCode, Registration, PasswordResetRequest, PasswordReset };
    Q_ENUM(AccountRequest)

    // Receives each outgoing frame in place of the socket (tests).
    using FrameSink = std::function<void(const QString &frame)>;

    static WSClient *getInstance();

    // The services default to their process-wide instances (settings store,
    // parameters, crypto service, in that order); the contact store is looked
    // up when first needed. getInstance() is the application's way in; the
    // constructor is public for tests.
    explicit WSClient(QuorvelSettings::Settings *settings = nullptr,
                      QuorvelSettings::Parameters *parameters = nullptr, ZK_Crypt *crypt = nullptr,
                      ContactList *contacts = nullptr, QObject *parent = nullptr);
    ~WSClient() override;

    // Writes one command frame; without an open socket nothing is sent or
    // queued.
    void sendServerMessage(const QString &command, const QJsonObject &json);
    // True while a command frame would leave now: the socket is connected (or
    // a frame sink takes the frames).
    [[nodiscard]] bool isLinkOpen() const;

    // Opens the stored private key with the session's password hash 1 and
    // keeps it for the session.
    bool decryptPrivateKey(const QByteArray &stored);

    // Test seams; the defaults are the documented intervals and the socket.
    void setPingInterval(int milliseconds) { m_pingInterval = milliseconds; }
    void setKillConnectionInterval(int milliseconds) { m_killConnectionInterval = milliseconds; }
    void setSignInPhaseTimeout(int milliseconds) { m_signInPhaseTimeout = milliseconds; }
    void setAccountRequestTimeout(int milliseconds) { m_accountRequestTimeout = milliseconds; }
    AccountRequest pendingAccountRequest() const { return m_accountRequest; }
    void setFrameSink(FrameSink sink) { m_frameSink = std::move(sink); }

    // The text of the "Version" handshake header.
    static QByteArray versionHeader();

public Q_SLOTS:
    void start(const QString &server);
    void stop();
    void connectingSocketError(const QString &error);
    void send(const QString &command, const QJsonObject &json);
    void send(const QString &command);

    // Session start, sign-in and account.
    void getContactList();
    void getUnreaded();
    void sendLogin(const QString &login, const QString &password);
    // The lock page's password. In a session signed in here: the form the
    // session signed in with (the lock page made it). In a session the server
    // kept while the program was closed: the password itself, sent in the
    // form sign-in would send for the session's login.
    void sendRelogin(const QString &password);
    void sendFakeRelogin();
    void proceedLogout();
    void passwordResetRequest(const QString &email);
    // login: the account's, which the new password is stretched for under
    // the stretch policy (the page asks for it there).
    void passwordReset(const QString &code, const QString &password, const QString &login = QString());
    void checkRegistrationCode(const QString &code);
    void doRegistration(const QString &userName, const QString &login, const QString &password,
                        const QString &code);
    void getSessionList();
    void terminateSession(const QJsonArray &sessions);
    void requestUserSearchCode();
    void trySendInvite(const QString &email, int langCode);
    void saveAccountSettings(const QString &name, const QString &oldPassword, const QString &newPassword);
    void changeBlockPassword(const QString &currentPass, const QString &blockPass);
    void savePublicInfo(const QJsonObject &info);

    // Contacts and contact groups.
    void contactDelete(int userID);
    void createGroup(const QString &name);
    void updateGroup(int groupId, const QString &name);
    void deleteGroup(int groupId);
    void moveUserToGroup(int userId, int groupId);
    void search(const QString &pattern);
    void getContactFromServer(int contactID);
    void addContact(int contactId, bool openAfter);
    void userSubscribeRequest(int userId);
    void userSubscribeAccept(int userId);
    void userSubscribeCancel(int userId);

    // One-to-one dialogs.
    void loadHistory(int userID, const QString &oldestLoadedMessageID);
    // A page of count messages before beforeId (0: the newest), of a dialog or a chat.
    void loadHistoryPage(bool chat, int conversationID, int beforeId, int count);
    void sendMessage(int userID, const QString &message, int keyVersion);
    void sendSDMessage(int userID, const QString &message, int messageTTL, int keyVersion);
    void showSDMessage(int userID, int messageID);
    void removeDialogMessageById(int userID, int messageID);
    void sendDialogFile(int userID, const QJsonObject &obj, int keyVersion);
    void dialogFileUploadStart(int userID, const QString &fileName, const QByteArray &sendFileID);
    void sendReaded(int userId, const QList<int> &messages);
    void deleteHistory(int userID);
    void requestDialogGK(int userID);
    void sendDialogGKToUser(int userID, const QHash<int, CLDeclarations::GKData> &userGK);

    // Group chats.
    void saveChat(int chatID, const QString &chatName, const QByteArray &chatIcon,
                  const QMap<ZKModelAbstract *, QByteArray> &userKeys);
    void sendChatMessage(int chatID, const QString &message, int keyVersion);
    void loadChatHistory(int chatID, const QString &oldestLoadedMessageID);
    void clearChat(int chatID);
    void removeChat(int chatID);
    void removeChatMsgById(int chatID, int messageID);
    void chatFileUploadStart(int chatID, const QString &fileName, const QByteArray &sendFileID);
    void sendChatFile(int chatID, const QJsonObject &obj, int keyVersion);
    void sendReadedChat(int chatId, const QList<int> &messages);
    void requestChatGK(int chatID);
    void sendChatGKToUser(int chatID, int userID, const QHash<int, CLDeclarations::GKData> &groupKeys);

    // Key requests of the crypto service.
    void saveUserKeys(const QByteArray &publicKey, const QByteArray &privateKeyAESHash1);
    void getChatKey(int chatId, int actionId);
    void getGroupKey(int userId, int actionId);
    void getPublicKey(int userId, int actionId);
    void getPublicKeys(const QVector<int> &userIds, int actionId);
    void newGroupKey(int userId, const QByteArray &myGroupKey, const QByteArray &userGroupKey);

    // Stored files.
    void getFilesFromChat(int chatId);
    void getFilesFromChat(int chatId, const QJsonObject &filter);
    void getFilesFromDialog(int userId);
    void getFilesFromDialog(int userId, const QJsonObject &filter);
    void getFilesList();
    void deleteFileFromServer(int fileID);

    // Calls.
    void requestCall(int userID, const QString &streamerSession);
    void callAccept(const QString &inviteId, const QString &streamerSession);
    void callReject(const QString &inviteId);
    void callSdpV2(const QString &inviteId, const QString &data, const QString &type, const QString &key);
    void initChatCallInvite(int chatID);

    // Parses and dispatches one incoming message; connected to the socket,
    // public so that messages can be fed without one (benchmark, fuzzing).
    void onTextMessageReceived(const QString &message);

Q_SIGNALS:
    // The link.
    void connected();
    void connectionError(QString error);
    void criticalError(QString error);
    void sgAnyDataReceived();
    void sgSocketRuntimeError(QAbstractSocket::SocketError error);
    void sgRedrawClientList();

    // Handled inside the client.
    void authError(QString error);
    void auth(QString code);
    void checkPasswordError();
    // A session the server kept is to be unlocked with a stretched password,
    // but its login is not known here: only signing in again can do it.
    void keptSessionNeedsSignIn();
    void logout(QJsonObject *message);
    void login(bool isAdmin);
    void loginSuccess();
    void contactListReceived();
    void setUnreadCount(int countUnreaded);
    // The server's new unread count of one conversation ("unread_updated"),
    // after it was applied: type "user" or "chat".
    void unreadUpdated(const QString &type, int id, int count);
    void setIceServers(QJsonObject iceServers);
    void startUpdater();
    void searchResult(const SearchList &list);
    void registrationCodeAccepted(QString code);
    void registrationCodeRejected();
    void registrationSuccess();
    void registrationFailed(QStringList errors);
    void passwordResetRequestResult(bool success);
    void passwordResetResult(bool success);
    void accountSettingsChangeResult(QJsonObject *message);
    // The server took a new password (and the private key wrapped under it).
    void passwordChanged();
    // A registration or password-reset request ended without its answer:
    // refused by the server, not answered in time, or the link was lost.
    void accountRequestFailed(WSClient::AccountRequest request, QString error);
    void response(QJsonObject message);

    // One signal per server command; the pointer is valid only while the
    // signal is delivered.
    void readed_msg(QJsonObject *message);
    void historyReceived(QJsonObject *message);
    void historyDeleted(QJsonObject *message);
    void messageReceived(QJsonObject *message);
    void messageSDReceived(QJsonObject *message);
    void showSDtext(QJsonObject *message);
    void messageSDStarted(QJsonObject *message);
    void removeDialogMsgById(QJsonObject *message);
    void messagesRead(QJsonObject *message);
    void call_invite_id(QJsonObject *message);
    void call_busy(QJsonObject *message);
    void call_offline(QJsonObject *message);
    void call_invite(QJsonObject *message);
    void call_accept(QJsonObject *message);
    void call_sdp(QJsonObject *message);
    void call_reject(QJsonObject *message);
    void call_recall(QJsonObject *message);
    void missing_call(QJsonObject *message);
    void dialog_file_upload_started(QJsonObject *message);
    void dialog_file_sent(QJsonObject *message);
    void representative_request(QJsonObject *message);
    void representative_accept(QJsonObject *message);
    void representative_reject(QJsonObject *message);
    void status(QJsonObject *message);
    void contact_sent(QJsonObject *message);
    void contact_delete(QJsonObject *message);
    void getContactResult(QJsonObject *message);
    void rezezuduzurer_ok(QJsonObject *message);
    void connection_established(QJsonObject *message);
    void create_group(QJsonObject *message);
    void update_group(QJsonObject *message);
    void delete_group(QJsonObject *message);
    void move_user_to_group(QJsonObject *message);
    void move_company_to_group(QJsonObject *message);
    void subscribe_request(QJsonObject *message);
    void subscribe_accepted(QJsonObject *message);
    void subscribe_canceled(QJsonObject *message);
    void group_key(QJsonObject *message);
    void group_key_absent(QJsonObject *message);
    void server_groups_info(QJsonObject *message);
    void server_group_names(QJsonObject *message);
    void dialog_gk_request(QJsonObject *message);
    void user_public_key(QJsonObject *message);
    void user_public_keys(QJsonObject *message);
    void gk_sent(QJsonObject *message);
    void invite_user_exists(QJsonObject *message);
    void invite_sended(QJsonObject *message);
    void chat_update(QJsonObject *message);
    void chat_message(QJsonObject *message);
    void history_chat_recv(QJsonObject *message);
    void chat_removed(QJsonObject *message);
    void user_chat_removed(QJsonObject *message);
    void chat_history_cleared(QJsonObject *message);
    void chat_file_upload_started(QJsonObject *message);
    void chat_file_sent(QJsonObject *message);
    void remove_chat_msg_by_id(QJsonObject *message);
    void chat_gk_request(QJsonObject *message);
    void chat_gk_sent(QJsonObject *message);
    void chat_call_invite(QJsonObject *message);
    void init_files_list(QJsonObject *message);
    void deleteFileResult(QJsonObject *message);
    void change_block_password(const QJsonObject &message);
    void onSessionList(const QJsonObject &message);
    void onTerminateSession(const QJsonObject &message);
    void onUserSearchCode(const QJsonObject &message);
    void onSendInvite(const QJsonObject &message);
    void chatCallRinging(QJsonObject *message);
    void chatCallUserAnswered(QJsonObject *message);
    void chatCallPayload(QJsonObject *message);
    void chatCallState(QJsonObject *message);
    void chatCallP2pStates(QJsonObject *message);
    void chat_call_finished(QJsonObject *message);
    void chatCallUserHangedUp(QJsonObject *message);
    void chat_files_found(QJsonObject *message);

private Q_SLOTS:
    void initWebsocket();
    void onError(QAbstractSocket::SocketError error);
    void onSslErrors(const QList<QSslError> &errors);
    void onConnected();
    void onDisconnected();
    void onPingTimerTimeout();
    void onKillConnectionTimerTimeout();
    void restartKillConnectionTimer();
    void onSignInPhaseTimeout();
    void onAccountRequestTimeout();

private:
    struct DispatchRow;
    static const QHash<QString, DispatchRow> &dispatchTable();

    QString getErrorText(QAbstractSocket::SocketError error) const;
    QNetworkRequest handshakeRequest(const QUrl &url, const QString &session,
                                     const QString &sessionOTC) const;
    void releaseSocket();
    // Bytes sent as text end at their first zero byte.
    static QString bytesToText(const QByteArray &bytes);
    static QString passwordHashText(const QString &password);
    // The login frame with the hashes of a form of the password (the
    // password, or its stretch); hash1 is the session's from now on.
    void sendLoginHashes(const QString &login, const QByteArray &hash1, const QString &hash2,
                         const QString &stretchLogin);
    // The frame of a change of name and password, given the forms of the
    // old and new password the account is hashed with.
    void sendAccountProps(const QString &name, const QString &oldForm, const QString &newForm,
                          const QString &stretchLogin);
    void sendBlockPassword(const QString &currentPass, const QString &blockPass);
    // Forgets the password's own hashes kept for one more try while moving.
    void forgetPlainLogin();
    // While moving: the one try of the password's own form after the
    // stretched one was refused; false when there is none left.
    bool retryPlainLogin();
    // The unlock frame with the hashes of a form of the password.
    void sendReloginHashes(const QByteArray &hash1, const QString &hash2, const QString &stretchLogin);
    // Unlocking a session the server kept: the forms sign-in would send.
    void sendKeptSessionRelogin(const QString &password);
    // The form of the password this client feeds the hashes with for login:
    // done gets the password itself, or its stretch (empty when that failed).
    void passwordForm(const QString &login, const QString &password,
                      std::function<void(const QString &form, bool stretched)> done);
    void failSignIn(const QString &error);
    ContactList *contacts();
    // The link failed: stops it, ends a pending account request and reports
    // the text once.
    void reportLinkFailure(const QString &text);
    // The text of a failed link: the socket's error where it names the cause,
    // the general one otherwise.
    QString failureText(QAbstractSocket::SocketError error) const;
    static QString generalFailureText();
    void startSignInPhase();
    void endSignInPhase();
    void startAccountRequest(AccountRequest request);
    // True when message is the answer the pending account request waits for.
    bool endsAccountRequest(const QString &command);
    void failAccountRequest(const QString &error);
    void dispatch(QJsonObject &object, const QString &command);

    // Messages handled inside the client.
    void handleChangeSession(QJsonObject &message);
    void handleAuthFailed(QJsonObject &message);
    void handleNotAuthorized(QJsonObject &message);
    void handleAuth(QJsonObject &message);
    void handleLogout(QJsonObject &message);
    void handleLogin(QJsonObject &message);
    void handleContactList(QJsonObject &message);
    // Opens the remembered contact keys of the signed-in account (once per
    // account and server; a sign-out closes them), then calls then: at once
    // when they are open, else once they are read (never when a sign-out or
    // another sign-in comes first).
    void openContactKeys(std::function<void()> then);
    void handleUnreaded(QJsonObject &message);
    void handleUnreadUpdated(QJsonObject &message);
    void handleSearch(QJsonObject &message);
    void handleSaveUserKeys(QJsonObject &message);
    void handleAccountProps(QJsonObject &message);
    void handleServerInfo(QJsonObject &message);
    void handleListInvites(QJsonObject &message);
    void handleCheckRegistrationCode(QJsonObject &message);
    void handleRegistUser(QJsonObject &message);
    void handlePasswordResetRequested(QJsonObject &message);
    void handlePasswordReseted(QJsonObject &message);

    static WSClient *mInstance;

    ZK_Crypt *m_crypt = nullptr;

public:
    // The crypto service this link's key answers go to.
    ZK_Crypt *crypt() const { return m_crypt; }

private:
    QWebSocket *m_socket = nullptr;
    QuorvelSettings::Settings *m_settings = nullptr;
    QuorvelSettings::Parameters *m_parameters = nullptr;
    ContactList *m_contacts = nullptr;
    QTimer m_pingTimer;
    QTimer m_killConnectionTimer;
    // Since the watchdog was set, and for how long it was set.
    QElapsedTimer m_killArmed;
    int m_killArmedFor = 0;
    QTimer m_signInPhaseTimer;
    QTimer m_accountRequestTimer;
    bool m_loggingOut = false;
    bool m_disconnectRequested = false;
    bool m_awaitingContactList = false;
    int m_pingInterval = kDefaultPingInterval;
    int m_killConnectionInterval = kDefaultKillConnectionInterval;
    int m_signInPhaseTimeout = kDefaultSignInPhaseTimeout;
    int m_accountRequestTimeout = kDefaultAccountRequestTimeout;
    AccountRequest m_accountRequest = AccountRequest::None;
    // Messages that arrived while the contact list was awaited, in order.
    QList<QJsonObject> m_heldMessages;
    // Counts link attempts and failures: a deferred failure report belongs to
    // the attempt it was made for.
    int m_linkSerial = 0;
    QAbstractSocket::SocketError m_failureError = QAbstractSocket::UnknownSocketError;
    QByteArray m_pendingPasswordHash1;
    // A sign-in, registration or password change whose stretch is under way;
    // a later one, or a stop, makes it stale.
    quint64 m_stretchSerial = 0;
    // The login of the last sign-in sent, and the login the new password of
    // a change awaiting its answer is stretched with (empty: not stretched).
    QString m_signInLogin;
    QString m_pendingStretchLogin;
    // While the policy says "moving": the login and the hashes of the
    // password's own form for the one try after the stretched form was refused.
    QString m_plainLogin;
    QByteArray m_plainHash1;
    QString m_plainHash2;
    // Whether that one try unlocks a kept session (else it signs in).
    bool m_plainRelogin = false;
    QString m_nextSessionOTC;
    // The server and account the held group keys belong to.
    QString m_groupKeysOwner;
    FrameSink m_frameSink;
};
