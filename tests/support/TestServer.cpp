/*
 * Runs a scriptable TLS WebSocket server for tests. A socket passes from the TLS listener to the
 * WebSocket server and then into the connection table, where its handshake headers decide between
 * a greeting and a refusal. Each text frame is split into a command and JSON, recorded, signalled
 * to the test, and then either handled by a script or offered to the command handlers in turn.
 * Answers are written at once, while pushes to a connection that is signing in are queued until
 * its contact list has gone out. Code that may run after a disconnect looks the connection up
 * again by its socket, because the table entry is what keeps a Connection alive.
 */
#include "TestServer.h"

#include "AccountCommands.h"
#include "AddressBookCommands.h"
#include "AdminCommands.h"
#include "CallCommands.h"
#include "ChatSaveCommands.h"
#include "Connection.h"
#include "ContactCommands.h"
#include "ConversationCommands.h"
#include "DialogCommands.h"
#include "EnvelopeCommands.h"
#include "FileCommands.h"
#include "FileMessageCommands.h"
#include "FileSeeder.h"
#include "FileService.h"
#include "GroupChatCommands.h"
#include "KeyCommands.h"
#include "MessageSeeder.h"
#include "NotesCommands.h"
#include "PresenceNotifier.h"
#include "SettingsCommands.h"
#include "SignInCommands.h"
#include "TlsListener.h"
#include "UpdateService.h"
#include "support_logging.h"

#include <QFile>
#include <QJsonDocument>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

namespace TestSupport {

namespace {

// How long a signed-in connection may take to ask for its contact list.
constexpr int kContactListRequestWait = 1000;

// forLog() matches these names exactly, including case, so a command that carries a secret under a
// new key needs that key added here.
const QStringList kSecretKeys {"pass",      "password", "oldpass",  "hash2",
                               "blockPass", "priv_key", "priv_enc", "private_key_aes_hash1",
                               "code"};

QString forLog(const QJsonObject &message)
{
    // The masking works on a copy, so the message that is sent or handled keeps its real values.
    QJsonObject masked = message;
    for (const QString &key : kSecretKeys) {
        // Without this check insert() would add the key, and the log would show fields the message
        // never had.
        if (masked.contains(key))
            masked.insert(key, QStringLiteral("***"));
    }
    return QString::fromUtf8(QJsonDocument(masked).toJson(QJsonDocument::Compact));
}

// A file that cannot be opened gives an empty array, the same as an empty file; listen() notices
// either one by the missing certificate or null key.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Members are built in the order the header declares them, not in the order of this list. The
// handlers receive *this while it is still under construction, and the file service needs the
// organisation and the sessions, which are declared ahead of it.
TestServer::TestServer(QObject *parent)
    : QObject(parent)
    , m_signIn(std::make_unique<SignInCommands>(*this))
    , m_keys(std::make_unique<KeyCommands>(*this))
    , m_conversations(std::make_unique<ConversationCommands>(*this))
    , m_groupChats(std::make_unique<GroupChatCommands>(*this))
    , m_dialogs(std::make_unique<DialogCommands>(*this))
    , m_envelope(std::make_unique<EnvelopeCommands>(*this))
    , m_updates(std::make_unique<UpdateService>())
    , m_files(std::make_unique<FileService>(m_organisation, m_sessions))
    , m_fileCommands(std::make_unique<FileCommands>(*this))
    , m_fileMessages(std::make_unique<FileMessageCommands>(*this))
    , m_contacts(std::make_unique<ContactCommands>(*this))
    , m_accounts(std::make_unique<AccountCommands>(*this))
    , m_notes(std::make_unique<NotesCommands>(*this, m_notesVault))
    , m_calls(std::make_unique<CallCommands>(*this))
    , m_admin(std::make_unique<AdminCommands>(*this))
    , m_addressBook(std::make_unique<AddressBookCommands>(*this))
    , m_presence(std::make_unique<PresenceNotifier>(*this))
    , m_chatSave(std::make_unique<ChatSaveCommands>(*this))
    , m_settings(std::make_unique<SettingsCommands>(*this))
{
    // Needed for ReceivedFrame to travel in queued signals and in the QVariants of a signal spy.
    qRegisterMetaType<TestSupport::ReceivedFrame>();
    m_files->setUpdateService(m_updates.get());
    // The call stands outside the assertion because Q_ASSERT does not evaluate its expression in
    // release builds, where the load would otherwise vanish.
    const bool emptyLoaded = m_organisation.load({});
    Q_ASSERT(emptyLoaded);
    Q_UNUSED(emptyLoaded)
}

TestServer::~TestServer()
{
    // The sockets report their end while they go; nobody listens any more.
    for (auto &entry : m_connections) {
        // The sockets are children of this object, so ~QObject deletes them after m_connections
        // and the handlers are gone. A disconnected signal at that point would run
        // onDisconnected() on destroyed members.
        if (entry.second->socket)
            entry.second->socket->disconnect(this);
    }
}

// The fixture is loaded before listening, so no client can meet a half-filled organisation. The
// server uses default ServerOptions; a caller who needs others has to create it, call setOptions()
// and then do these two steps itself.
std::unique_ptr<TestServer> TestServer::started(const QJsonObject &fixture, QString *error)
{
    auto server = std::make_unique<TestServer>();
    if (!server->loadOrganisation(fixture, error) || !server->listen(0, error))
        return nullptr;
    return server;
}

// The organisation goes first because both seeders take it as input. The chain stops at the first
// failure, so error holds that step's reason, and what was loaded before it is not rolled back.
bool TestServer::loadOrganisation(const QJsonObject &fixture, QString *error)
{
    return m_organisation.load(fixture, error) && m_admin->directory().load(fixture, error)
        && FileSeeder::seed(fixture, m_organisation, *m_files, error)
        && MessageSeeder::seed(fixture, m_organisation, m_messages, error);
}

bool TestServer::listen(quint16 port, QString *error)
{
    const QString certificateFile = m_options.certificateFile.isEmpty()
        ? QStringLiteral(QUORVEL_DEV_CERT_DIR "/server.crt")
        : m_options.certificateFile;
    const QString keyFile = m_options.keyFile.isEmpty() ? QStringLiteral(QUORVEL_DEV_CERT_DIR "/server.key")
                                                        : m_options.keyFile;
    const QList<QSslCertificate> chain = QSslCertificate::fromData(readFile(certificateFile), QSsl::Pem);
    const QSslKey key(readFile(keyFile), QSsl::Rsa, QSsl::Pem);
    // Checked before the old listener is deleted: on a restart with unreadable files, the call
    // fails without touching the listener that is there.
    if (chain.isEmpty() || key.isNull()) {
        if (error)
            *error = QStringLiteral("cannot read the certificate %1 or the key %2")
                         .arg(certificateFile, keyFile);
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    // As a server, this means that clients are not asked for a certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);

    // The old listener has to go before the new one binds, since restart() asks for the very same
    // port. On the first call both pointers are null and delete does nothing.
    delete m_listener;
    delete m_webSockets;
    m_listener = new TlsListener(configuration, this);
    // This server never listens itself. TLS ends in TlsListener, and onEncrypted() hands over the
    // sockets already encrypted, hence NonSecureMode.
    m_webSockets
        = new QWebSocketServer(QStringLiteral("quorvel-testserver"), QWebSocketServer::NonSecureMode, this);
    connect(m_listener, &TlsListener::encrypted, this, &TestServer::onEncrypted);
    connect(m_listener, &TlsListener::stalled, this, &TestServer::connectionStalled);
    // The listener is new, so a stall chosen before listen() or before a restart has to be applied
    // to it again.
    m_listener->setStallAccepted(m_stall == Stall::AfterAccept);
    connect(m_webSockets, &QWebSocketServer::newConnection, this, &TestServer::onNewConnection);
    if (!m_listener->listen(m_options.address, port)) {
        if (error)
            *error = m_listener->errorString();
        return false;
    }
    if (!m_files->listen(configuration, error))
        return false;
    qCInfo(lcTestServer) << "listening on" << m_options.address.toString() << m_listener->serverPort();
    return true;
}

quint16 TestServer::port() const
{
    // Gives 0 until listen() has created a listener. After listen(0) it is the port the system
    // picked, which is why address() and url() are built from it.
    return m_listener ? m_listener->serverPort() : 0;
}

QString TestServer::address() const
{
    return QStringLiteral("localhost:%1").arg(port());
}

QUrl TestServer::url() const
{
    return QUrl(QStringLiteral("wss://localhost:%1").arg(port()));
}

void TestServer::onEncrypted(QSslSocket *socket)
{
    // QWebSocket does not expose the socket beneath it, so it is remembered under the client's
    // port, the one value both sides can report. It must be stored before the handover, as
    // onNewConnection() looks it up there.
    m_tlsByPort.insert(socket->peerPort(), socket);
    m_webSockets->handleConnection(socket);
}

void TestServer::onNewConnection()
{
    // One signal may stand for several pending sockets, so the queue is drained; the refusals
    // below use continue to go on with the next one.
    while (QWebSocket *socket = m_webSockets->nextPendingConnection()) {
        socket->setParent(this);
        auto owned = std::make_unique<Connection>();
        Connection &connection = *owned;
        connection.socket = socket;
        // take() also removes the entry, so a later client that gets the same port number cannot
        // be matched with this socket.
        connection.tls = m_tlsByPort.take(socket->peerPort());
        const QNetworkRequest request = socket->request();
        // Names are stored in lower case because HTTP header names ignore case; every lookup in
        // this class uses the lower-case form.
        for (const QByteArray &name : request.rawHeaderList())
            connection.headers.insert(name.toLower(), request.rawHeader(name));
        connection.sessionId = QString::fromLatin1(connection.headers.value("session"));
        // The map owns the Connection through a pointer, so the reference above stays valid after
        // the move. The entry has to exist before the signal below, so that a test reacting to it
        // finds the session.
        m_connections.emplace(socket, std::move(owned));
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onTextMessage(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
        emit clientConnected(connection.sessionId);

        // Checked before the session is opened, so a client refused for its protocol never
        // presents its one-time code to the store. A missing header is refused too, as its value
        // is empty.
        if (connection.headers.value("protocol") != "1") {
            qCInfo(lcTestServer) << "refused protocol" << connection.headers.value("protocol");
            send(connection, {{"command", "unsupported_protocol_version"}});
            closeConnection(connection);
            continue;
        }
        // A client without a session id is treated like one with a wrong code and never reaches
        // the session store.
        const auto opening = connection.sessionId.isEmpty()
            ? SessionStore::Opening::WrongCode
            : m_sessions.open(connection.sessionId,
                              QString::fromLatin1(connection.headers.value("sessionotc")),
                              QString::fromLatin1(connection.headers.value("nextsessionotc")));
        if (opening == SessionStore::Opening::WrongCode) {
            qCInfo(lcTestServer) << "wrong one-time code or no session: change_session";
            // The new connection is in the table already, so it is among the matches, along with
            // older ones of the same session. They are gathered first because a socket's end leads
            // to onDisconnected(), which erases from the map that would be under iteration.
            QList<Connection *> same;
            for (auto &entry : m_connections) {
                if (entry.second->sessionId == connection.sessionId)
                    same.append(entry.second.get());
            }
            for (Connection *other : same) {
                send(*other, {{"command", "change_session"}});
                closeConnection(*other);
            }
            continue;
        }
        // The connection stays in the table and its frames are still handled; just the greeting is
        // left out.
        if (m_stall == Stall::AfterUpgrade) {
            qCInfo(lcTestServer) << "a WebSocket opened and left without its greeting";
            emit connectionStalled();
            continue;
        }
        // User 0 means that nobody is signed in to the session. So a session of user 7 is greeted
        // with code "locked" and uup_id 7, a fresh one with "ok" and 0.
        const int userId = m_sessions.userOf(connection.sessionId);
        send(connection, {{"command", "auth"}, {"code", userId ? "locked" : "ok"}, {"uup_id", userId}});
    }
}

void TestServer::onDisconnected(QWebSocket *socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    // Both values are copied out because the entry is gone by the time the presence notice and the
    // signal need them.
    const QString sessionId = it->second->sessionId;
    const int userId = it->second->userId;
    // Out of the table first: the calls see who is still online without it.
    const std::unique_ptr<Connection> gone = std::move(it->second);
    m_connections.erase(it);
    // The calls still need the Connection, so gone keeps it alive until this function returns,
    // although the table no longer lists it.
    m_calls->disconnected(*gone);
    socket->deleteLater();
    m_presence->connectionClosed(userId);
    emit clientDisconnected(sessionId);
}

Connection *TestServer::connectionOf(QWebSocket *socket) const
{
    const auto it = m_connections.find(socket);
    return it == m_connections.end() ? nullptr : it->second.get();
}

void TestServer::onTextMessage(QWebSocket *socket, const QString &text)
{
    Connection *connection = connectionOf(socket);
    if (!connection)
        return;
    // Only the first "=" splits the frame, so the JSON may contain more of them: login={"a":"x=y"}
    // gives the command "login" and the whole object. A frame with no "=" or with one at the very
    // start has an empty command, and text that is no JSON object gives an empty one.
    const int separator = text.indexOf(QLatin1Char('='));
    const QString command = separator > 0 ? text.left(separator) : QString();
    const QJsonObject json
        = separator > 0 ? QJsonDocument::fromJson(text.mid(separator + 1).toUtf8()).object() : QJsonObject();
    m_sessions.confirmCode(connection->sessionId,
                           QString::fromLatin1(connection->headers.value("nextsessionotc")));
    // The user id is taken before the command runs, so a login frame is recorded with the user
    // from before that login. Frames without a command are recorded as well.
    const ReceivedFrame frame {connection->sessionId, connection->userId, command, json, text};
    m_frames.append(frame);
    qCDebug(lcTestServer) << "received" << command << forLog(json);
    emit frameReceived(frame);
    // A test may have cut the connection on seeing the frame: then it gets no answer.
    connection = connectionOf(socket);
    if (!connection)
        return;
    if (command.isEmpty()) {
        qCWarning(lcTestServer) << "a frame without a command";
        return;
    }
    // The hold is set here even if no login preceded it, so pushes raised while the list is being
    // prepared follow it. Marking the list as requested keeps the timer of holdPushes() from
    // ending the hold early.
    if (command == QLatin1String("getContactList") && connection->userId != 0) {
        connection->awaitingContactList = true;
        connection->contactListRequested = true;
    } else if (connection->awaitingContactList && !isSignInStep(command)) {
        // A client that asks for other things is past its sign-in.
        releaseHeld(*connection);
    }

    const auto scripted = m_scripts.find(command);
    if (scripted == m_scripts.end()) {
        process(socket, command, json, nullptr);
        return;
    }
    // A copy, because the entry may be erased on the next lines while the script is still needed,
    // perhaps until a timer fires.
    const CommandScript script = *scripted;
    // A positive count is used up by one per frame: with times 2, the second frame brings it to 0
    // and removes the script, and the third is routed normally. A count of 0 never runs down and
    // lasts until clearScripts() or a new script for the command.
    if (scripted->times > 0 && --scripted->times == 0)
        m_scripts.erase(scripted);
    if (script.kind == CommandScript::Kind::Ignore)
        return;
    if (script.delayMs > 0) {
        // With the socket as context, the timer dies with it. The lambda holds its own copy of the
        // script, so the pointer passed on is valid for the call, and process() looks the
        // connection up again in case it closed during the delay.
        QTimer::singleShot(script.delayMs, socket, [this, socket, command, json, script] {
            process(socket, command, json, &script);
        });
        return;
    }
    process(socket, command, json, &script);
}

void TestServer::process(QWebSocket *socket, const QString &command, const QJsonObject &json,
                         const CommandScript *script)
{
    Connection *connection = connectionOf(socket);
    if (!connection)
        return;
    // A script of another kind, such as one that just delays, still gets the real answer. A
    // scripted reply skips route() altogether, so it is sent even to a client that is not signed
    // in and changes no sign-in state.
    if (!script || script->kind != CommandScript::Kind::Reply) {
        const int before = connection->userId;
        route(*connection, command, json);
        // The handler may have closed the connection, so it is looked up again before its user is
        // compared. A login of user 7 reports 0 to 7 here, whichever handler made the change.
        if (Connection *after = connectionOf(socket); after && after->userId != before)
            m_presence->signInChanged(before, after->userId);
        return;
    }
    QJsonObject reply = script->reply;
    if (!reply.contains("command"))
        reply.insert("command", command);
    // The request's id is echoed under either spelling so the client can match the answer: a
    // request with actionId 5 and a scripted {"ok":true} gives a reply with "ok", the command and
    // actionId 5. Fields set by the script win.
    for (const char *key : {"actionId", "action_id"}) {
        if (json.contains(key) && !reply.contains(key))
            reply.insert(key, json.value(key));
    }
    send(*connection, reply);
}

void TestServer::route(Connection &connection, const QString &command, const QJsonObject &json)
{
    // Before sign-in, a command passes only if one of these three handlers declares it open.
    if (connection.userId == 0 && !SignInCommands::isOpen(command) && !EnvelopeCommands::isOpen(command)
        && !AccountCommands::isOpen(command)) {
        send(connection, {{"command", "not_authorized"}});
        return;
    }
    m_settings->observe(connection);
    // The first handler to return true ends the chain, so if two of them know a command, the
    // earlier one answers it.
    if (m_signIn->handle(connection, command, json) || m_keys->handle(connection, command, json)
        || m_conversations->handle(connection, command, json) || m_notes->handle(connection, command, json)
        || m_fileCommands->handle(connection, command, json) || m_contacts->handle(connection, command, json)
        || m_accounts->handle(connection, command, json) || m_calls->handle(connection, command, json)
        || m_admin->handle(connection, command, json) || m_addressBook->handle(connection, command, json)
        || m_chatSave->handle(connection, command, json) || m_groupChats->handle(connection, command, json)
        || m_dialogs->handle(connection, command, json) || m_settings->handle(connection, command, json)
        || m_fileMessages->handle(connection, command, json)
        // Last: it answers every other request of the request layer as unknown.
        || m_envelope->handle(connection, command, json))
        return;
    qCWarning(lcTestServer) << "no answer to" << command;
}

void TestServer::pushTo(Connection &connection, const QJsonObject &message)
{
    // Held messages are stored as finished text, so later changes to the data do not alter them.
    if (connection.awaitingContactList) {
        connection.held.append(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        return;
    }
    send(connection, message);
}

void TestServer::send(Connection &connection, const QJsonObject &message)
{
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    const bool isContactList = message.value("command").toString() == QLatin1String("contact_list");
    qCDebug(lcTestServer) << "sending" << forLog(message);
    // The list is written before the held pushes are released, so a client never gets an update
    // for contacts it has not been told about yet.
    writeFrame(connection, text);
    if (isContactList && connection.awaitingContactList)
        releaseHeld(connection);
}

void TestServer::holdPushes(Connection &connection)
{
    connection.awaitingContactList = true;
    connection.contactListRequested = false;
    QWebSocket *socket = connection.socket;
    if (!socket)
        return;
    // Covers a client that never asks for its list. If getContactList arrives after 300 ms, the
    // timer finds the request noted at 1000 ms and leaves the release to send().
    QTimer::singleShot(kContactListRequestWait, socket, [this, socket] {
        Connection *held = connectionOf(socket);
        if (held && held->awaitingContactList && !held->contactListRequested)
            releaseHeld(*held);
    });
}

bool TestServer::isSignInStep(const QString &command)
{
    return command == QLatin1String("login") || command == QLatin1String("saveUserKeys")
        || command == QLatin1String("getServerInfo") || command == QLatin1String("getContactList");
}

void TestServer::releaseHeld(Connection &connection)
{
    // The flag is cleared and the queue emptied before anything is written, so a later push goes
    // straight out and no frame is sent twice. The frames leave in the order they were queued.
    connection.awaitingContactList = false;
    const QStringList held = std::exchange(connection.held, {});
    for (const QString &frame : held)
        writeFrame(connection, frame);
}

void TestServer::writeFrame(Connection &connection, const QString &text)
{
    if (connection.socket)
        connection.socket->sendTextMessage(text);
}

QList<Connection *> TestServer::connectionsOf(const QString &sessionId) const
{
    QList<Connection *> result;
    for (const auto &entry : m_connections) {
        if (entry.second->sessionId == sessionId)
            result.append(entry.second.get());
    }
    return result;
}

void TestServer::deliver(int userId, const QJsonObject &message)
{
    for (auto &entry : m_connections) {
        // User 0 marks connections that are not signed in; without the second test, a message for
        // user 0 would reach all of them.
        if (entry.second->userId == userId && userId != 0)
            pushTo(*entry.second, message);
    }
}

void TestServer::deliverToSession(const QString &sessionId, const QJsonObject &message)
{
    for (auto &entry : m_connections) {
        if (entry.second->sessionId == sessionId && entry.second->userId != 0)
            pushTo(*entry.second, message);
    }
}

// Lists one entry per connection, so a session with two open connections appears twice.
QStringList TestServer::sessionsOf(int userId) const
{
    QStringList sessions;
    for (const auto &entry : m_connections) {
        if (entry.second->userId == userId && userId != 0)
            sessions.append(entry.second->sessionId);
    }
    return sessions;
}

bool TestServer::isOnline(int userId) const
{
    for (const auto &entry : m_connections) {
        if (entry.second->userId == userId)
            return true;
    }
    return false;
}

void TestServer::closeConnection(Connection &connection)
{
    if (connection.socket)
        connection.socket->close();
}

bool TestServer::restart(QString *error, Sessions sessions)
{
    // Read first, because listen() deletes the listener that knows the port.
    const quint16 samePort = port();
    for (auto &entry : m_connections) {
        // Cut off before abort(), whose disconnected signal would otherwise run onDisconnected()
        // and erase from the map during this loop. It also means that a restart emits no
        // clientDisconnected and sends no presence notices.
        if (entry.second->socket)
            entry.second->socket->disconnect(this);
        if (entry.second->socket)
            entry.second->socket->abort();
        if (entry.second->socket)
            entry.second->socket->deleteLater();
    }
    m_connections.clear();
    m_tlsByPort.clear();
    if (sessions == Sessions::Forgotten)
        m_sessions = SessionStore();
    qCInfo(lcTestServer) << "restarting on port" << samePort
                         << (sessions == Sessions::Kept ? "with its sessions" : "without sessions");
    return listen(samePort, error);
}

// Unlike deliverToSession(), this and pushRaw() ignore both the sign-in state and the hold, so a
// test can place a message at any moment, even ahead of the contact list. pushRaw() sends the text
// unchanged, which allows frames that are not valid JSON.
void TestServer::push(const QString &sessionId, const QJsonObject &message)
{
    pushRaw(sessionId, QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void TestServer::pushRaw(const QString &sessionId, const QString &text)
{
    for (auto &entry : m_connections) {
        if (entry.second->sessionId == sessionId)
            writeFrame(*entry.second, text);
    }
}

bool TestServer::swapPublicKey(int userId, const QByteArray &publicKey)
{
    if (!m_organisation.swapPublicKey(userId, publicKey))
        return false;
    const UserRecord *user = m_organisation.userById(userId);
    for (auto &entry : m_connections) {
        Connection &connection = *entry.second;
        const int viewer = connection.userId;
        if (viewer == 0 || viewer == userId)
            continue;
        // A viewer with an address book is told only if the user is in it; a viewer without one is
        // told in any case.
        if (m_organisation.hasBook(viewer)) {
            const QList<BookEntry> book = m_organisation.bookOf(viewer);
            if (std::none_of(book.cbegin(), book.cend(),
                             [userId](const BookEntry &contact) { return contact.contactId == userId; }))
                continue;
        }
        // Goes through pushTo(), so a client still waiting for its contact list gets the change
        // after it. The key is looked up per viewer, as publicKeyFor() depends on who is asking.
        pushTo(connection,
               {{"command", "contact_update"},
                {"contact",
                 QJsonObject {{"id", user->id},
                              {"name", user->name},
                              {"login", user->login},
                              {"pub_key", QString::fromUtf8(m_organisation.publicKeyFor(*user, viewer))}}}});
    }
    return true;
}

void TestServer::dropConnection(const QString &sessionId)
{
    // abort() can lead to onDisconnected() at once, which erases the table entry, so the sockets
    // are collected first. QPointer turns null if one is deleted in the meantime.
    QList<QPointer<QWebSocket>> sockets;
    for (auto &entry : m_connections) {
        if (entry.second->sessionId == sessionId)
            sockets.append(entry.second->socket);
    }
    for (const QPointer<QWebSocket> &socket : qAsConst(sockets)) {
        if (socket)
            socket->abort();
    }
}

void TestServer::stopAnswering(const QString &sessionId)
{
    for (auto &entry : m_connections) {
        // Detaches every receiver of readyRead on the TLS socket, so the WebSocket layer no longer
        // learns of incoming bytes. The connection stays open and pushes can still be written to
        // it; a new connection of the session is read normally.
        if (entry.second->sessionId == sessionId && entry.second->tls)
            disconnect(entry.second->tls, &QIODevice::readyRead, nullptr, nullptr);
    }
}

void TestServer::setStall(Stall stall)
{
    m_stall = stall;
    // Before listen() there is no listener, and listen() applies the stored value itself.
    // AfterUpgrade needs nothing here, since onNewConnection() checks m_stall directly.
    if (m_listener)
        m_listener->setStallAccepted(stall == Stall::AfterAccept);
}

QList<ReceivedFrame> TestServer::framesOf(const QString &command) const
{
    QList<ReceivedFrame> result;
    for (const ReceivedFrame &frame : m_frames) {
        if (frame.command == command)
            result.append(frame);
    }
    return result;
}

QStringList TestServer::connectedSessions() const
{
    QStringList result;
    for (const auto &entry : m_connections)
        result.append(entry.second->sessionId);
    return result;
}

// The names are in lower case, as onNewConnection() stored them. Only open connections are
// searched, so a session that has gone gives an empty hash.
QHash<QByteArray, QByteArray> TestServer::handshakeHeaders(const QString &sessionId) const
{
    for (const auto &entry : m_connections) {
        if (entry.second->sessionId == sessionId)
            return entry.second->headers;
    }
    return {};
}

} // namespace TestSupport
