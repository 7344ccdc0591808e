#pragma once

#include "CommandScript.h"
#include "MessageStore.h"
#include "NotesVault.h"
#include "Organisation.h"
#include "ReceivedFrame.h"
#include "SessionStore.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <map>
#include <memory>

class QSslSocket;
class QWebSocket;
class QWebSocketServer;

namespace TestSupport {

struct Connection;
class TlsListener;
class SignInCommands;
class KeyCommands;
class ConversationCommands;
class GroupChatCommands;
class DialogCommands;
class EnvelopeCommands;
class FileService;
class UpdateService;
class FileCommands;
class FileMessageCommands;
class ContactCommands;
class AccountCommands;
class NotesCommands;
class CallCommands;
class AdminCommands;
class AddressBookCommands;
class PresenceNotifier;
class ChatSaveCommands;
class SettingsCommands;

struct ServerOptions
{
    QString certificateFile; // PEM; empty: the development server certificate
    QString keyFile; // PEM; empty: the development server key
    QHostAddress address = QHostAddress::LocalHost;
};

// The client's peer: a TLS WebSocket server speaking the client's protocol
// over an in-memory organisation, with hooks for tests to script it.
class TestServer : public QObject
{
    Q_OBJECT

public:
    explicit TestServer(QObject *parent = nullptr);
    ~TestServer() override;

    // A server with the fixture's organisation, listening on a free port of
    // 127.0.0.1; null (and the reason in error) when it cannot start.
    static std::unique_ptr<TestServer> started(const QJsonObject &fixture, QString *error = nullptr);

    [[nodiscard]] bool loadOrganisation(const QJsonObject &fixture, QString *error = nullptr);
    void setOptions(const ServerOptions &options) { m_options = options; }
    // Listens on the options' address; port 0 picks a free one.
    [[nodiscard]] bool listen(quint16 port = 0, QString *error = nullptr);
    quint16 port() const;
    QString address() const; // "localhost:<port>", what a user types as the server
    QUrl url() const; // "wss://localhost:<port>"

    Organisation &organisation() { return m_organisation; }
    MessageStore &messages() { return m_messages; }
    SessionStore &sessions() { return m_sessions; }
    // The HTTPS file service; it listens with the server and is its "FILES_URL".
    FileService &files() { return *m_files; }
    // The update requests of the file service's address.
    UpdateService &updates() { return *m_updates; }
    AccountCommands &accounts() { return *m_accounts; }
    // Dialog and group-chat texts, and the orders they are handed out in.
    ConversationCommands &conversations() { return *m_conversations; }

    // A restart as the clients see it: every connection drops and the server
    // listens again on the same port. The organisation, its messages and,
    // as on a real server, the sessions stay: a client comes back signed in.
    // Forgotten: a server that lost its sessions (a client has to sign in again).
    enum class Sessions { Kept, Forgotten };
    [[nodiscard]] bool restart(QString *error = nullptr, Sessions sessions = Sessions::Kept);
    NotesVault &notes() { return m_notesVault; }
    AdminCommands &admin() { return *m_admin; }
    SettingsCommands &accountSettings() { return *m_settings; }

    // Scripting for tests.
    void script(const QString &command, const CommandScript &script) { m_scripts.insert(command, script); }
    void clearScripts() { m_scripts.clear(); }
    void push(const QString &sessionId, const QJsonObject &message);
    void pushRaw(const QString &sessionId, const QString &text);
    // Entries slipped into every "contact_list" from now on: the arrays of
    // entries' "users", "groups" and "chats" are appended to the list's own.
    void slipIntoContactLists(const QJsonObject &entries) { m_contactListExtras = entries; }
    const QJsonObject &contactListExtras() const { return m_contactListExtras; }
    // A hostile server swaps a user's key (Organisation::swapPublicKey; an
    // empty key ends the swap) and, as a contact change, pushes the new
    // "pub_key" at once to everyone signed in who has the user as a contact.
    bool swapPublicKey(int userId, const QByteArray &publicKey);
    void dropConnection(const QString &sessionId);
    // Stops reading the session's connections: no answer, not even a pong.
    void stopAnswering(const QString &sessionId);
    // New connections stall (a frozen or overloaded server): accepted and
    // then left without the TLS handshake, or opened as WebSockets and left
    // without the "auth" greeting. None: served again.
    enum class Stall { None, AfterAccept, AfterUpgrade };
    void setStall(Stall stall);
    QList<ReceivedFrame> receivedFrames() const { return m_frames; }
    QList<ReceivedFrame> framesOf(const QString &command) const;
    void clearFrames() { m_frames.clear(); }
    QStringList connectedSessions() const;
    QHash<QByteArray, QByteArray> handshakeHeaders(const QString &sessionId) const;

    // For the command handlers: send() answers the connection's own
    // request; deliver() pushes to every connection of a user, held back
    // while that connection is signing in (until its "contact_list").
    void send(Connection &connection, const QJsonObject &message);
    void deliver(int userId, const QJsonObject &message);
    void pushTo(Connection &connection, const QJsonObject &message);
    void deliverToSession(const QString &sessionId, const QJsonObject &message);
    QStringList sessionsOf(int userId) const;
    CallCommands &calls() { return *m_calls; }
    // From a login answer: pushes wait for the connection's "contact_list",
    // or go on after a second when it asks for none (a client of tests).
    void holdPushes(Connection &connection);
    bool isOnline(int userId) const;
    void closeConnection(Connection &connection);
    QList<Connection *> connectionsOf(const QString &sessionId) const;

signals:
    void frameReceived(const TestSupport::ReceivedFrame &frame);
    void clientConnected(const QString &sessionId);
    void clientDisconnected(const QString &sessionId);
    // A new connection met the stall set by setStall().
    void connectionStalled();
    // The e-mail with a password-reset code.
    void passwordResetCodeSent(const QString &email, const QString &code);

private:
    void onEncrypted(QSslSocket *socket);
    void onNewConnection();
    void onDisconnected(QWebSocket *socket);
    void onTextMessage(QWebSocket *socket, const QString &text);
    void process(QWebSocket *socket, const QString &command, const QJsonObject &json,
                 const CommandScript *script);
    void route(Connection &connection, const QString &command, const QJsonObject &json);
    void writeFrame(Connection &connection, const QString &text);
    // Commands of a client's sign-in; any other one ends the hold of pushes.
    static bool isSignInStep(const QString &command);
    void releaseHeld(Connection &connection);
    Connection *connectionOf(QWebSocket *socket) const;

    ServerOptions m_options;
    Stall m_stall = Stall::None;
    Organisation m_organisation;
    MessageStore m_messages;
    SessionStore m_sessions;
    NotesVault m_notesVault;
    QHash<QString, CommandScript> m_scripts;
    QJsonObject m_contactListExtras;
    QList<ReceivedFrame> m_frames;
    TlsListener *m_listener = nullptr;
    QWebSocketServer *m_webSockets = nullptr;
    QHash<quint16, QPointer<QSslSocket>> m_tlsByPort;
    std::map<QWebSocket *, std::unique_ptr<Connection>> m_connections;
    std::unique_ptr<SignInCommands> m_signIn;
    std::unique_ptr<KeyCommands> m_keys;
    std::unique_ptr<ConversationCommands> m_conversations;
    std::unique_ptr<GroupChatCommands> m_groupChats;
    std::unique_ptr<DialogCommands> m_dialogs;
    std::unique_ptr<EnvelopeCommands> m_envelope;
    // Outlives the file service that answers through it.
    std::unique_ptr<UpdateService> m_updates;
    std::unique_ptr<FileService> m_files;
    std::unique_ptr<FileCommands> m_fileCommands;
    std::unique_ptr<FileMessageCommands> m_fileMessages;
    std::unique_ptr<ContactCommands> m_contacts;
    std::unique_ptr<AccountCommands> m_accounts;
    std::unique_ptr<NotesCommands> m_notes;
    std::unique_ptr<CallCommands> m_calls;
    std::unique_ptr<AdminCommands> m_admin;
    std::unique_ptr<AddressBookCommands> m_addressBook;
    std::unique_ptr<PresenceNotifier> m_presence;
    std::unique_ptr<ChatSaveCommands> m_chatSave;
    std::unique_ptr<SettingsCommands> m_settings;
};

} // namespace TestSupport
