/*
 * Keeps one WebSocket link to the chat server, from the handshake through sign-in to its loss.
 * start() builds a fresh socket and opens it, onConnected() begins the pings, and
 * sendServerMessage() writes frames as "command=json". Separate timers watch the sign-in phase, a
 * pending account request and the pongs. Failures meet in stop(), which resets the shared state
 * and releases the socket before connectionError is emitted, so a receiver may call start()
 * straight from that signal. Key requests and answers pass between ZK_Crypt and the server through
 * the signals joined in the constructor.
 */
#include "WSClient.h"

#include "BuildChoices.h"
#include "ContactList.h"
#include "LogMasking.h"
#include "Parameters.h"
#include "Settings.h"
#include "TrustedTls.h"
#include "VectorRegisters.h"
#include "ZK_Crypt.h"
#include "network_logging.h"

#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSysInfo>
#include <QUrl>
#include <QVersionNumber>
#include <QWebSocket>

WSClient *WSClient::mInstance = nullptr;

namespace {

const QString kUrlPrefix = QStringLiteral("wss://");

// major.minor of the running system: the distribution's version where it has
// one, the kernel's otherwise.
QString systemVersion()
{
    // Leading zeros and further parts are lost: "22.04" gives "22.4", and "11" gives "11.0". A
    // product version that does not start with a number parses as null, and then a kernel such as
    // "5.15.0-91-generic" gives "5.15".
    QVersionNumber version = QVersionNumber::fromString(QSysInfo::productVersion());
    if (version.isNull())
        version = QVersionNumber::fromString(QSysInfo::kernelVersion());
    return QStringLiteral("%1.%2").arg(version.majorVersion()).arg(version.minorVersion());
}

} // namespace

WSClient *WSClient::getInstance()
{
    // Created on first use without a lock, so the first call must not race with another thread.
    if (!mInstance)
        mInstance = new WSClient();
    return mInstance;
}

// Settings, parameters and crypt that are passed as null are replaced by the shared instances
// here. A null contact list stays null until contacts() is first called.
WSClient::WSClient(QuorvelSettings::Settings *settings, QuorvelSettings::Parameters *parameters,
                   ZK_Crypt *crypt, ContactList *contacts, QObject *parent)
    : QObject(parent)
    , m_crypt(crypt)
    , m_settings(settings)
    , m_parameters(parameters)
    , m_contacts(contacts)
{
    if (!m_settings)
        m_settings = QuorvelSettings::Settings::getInstance();
    if (!m_parameters)
        m_parameters = QuorvelSettings::Parameters::getInstance();
    if (!m_crypt)
        m_crypt = ZK_Crypt::getInstance();

    connect(&m_pingTimer, &QTimer::timeout, this, &WSClient::onPingTimerTimeout);
    connect(&m_killConnectionTimer, &QTimer::timeout, this, &WSClient::onKillConnectionTimerTimeout);
    // ZK_Crypt does not touch the socket: it asks for keys and hands over new ones by signal, and
    // the answers return to it through the signals connected below.
    connect(m_crypt, &ZK_Crypt::sgSaveUserKeys, this, &WSClient::saveUserKeys);
    connect(m_crypt, &ZK_Crypt::sgGetChatKey, this, &WSClient::getChatKey);
    connect(m_crypt, &ZK_Crypt::sgGetGroupKey, this, &WSClient::getGroupKey);
    connect(m_crypt, &ZK_Crypt::sgGetPublicKey, this, &WSClient::getPublicKey);
    connect(m_crypt, &ZK_Crypt::sgGetPublicKeys, this, &WSClient::getPublicKeys);
    connect(this, &WSClient::group_key, m_crypt, &ZK_Crypt::gotGroupKey);
    connect(this, &WSClient::user_public_key, m_crypt, &ZK_Crypt::gotPublicKey);
    connect(this, &WSClient::user_public_keys, m_crypt, &ZK_Crypt::gotPublicKeys);
    connect(m_crypt, &ZK_Crypt::sgSaveNewGroupKey, this, &WSClient::newGroupKey);
    connect(m_crypt, &ZK_Crypt::sgSaveChatKey, this, &WSClient::saveChat);
    // Key answers lost with a link are asked for again once it is back.
    connect(this, &WSClient::contactListReceived, m_crypt, &ZK_Crypt::linkSignedIn);
    // A key pair that could not be made ends the sign-in instead of leaving
    // it waiting for a "save_user_keys" that never comes.
    connect(m_crypt, &ZK_Crypt::sgUserKeysFailed, this,
            [this] { failSignIn(tr("Не удалось создать ключи пользователя.")); });
    // Only a pong restarts the watchdog: a server that keeps pushing frames
    // but reads nothing any more answers no ping.
    m_signInPhaseTimer.setSingleShot(true);
    connect(&m_signInPhaseTimer, &QTimer::timeout, this, &WSClient::onSignInPhaseTimeout);
    m_accountRequestTimer.setSingleShot(true);
    connect(&m_accountRequestTimer, &QTimer::timeout, this, &WSClient::onAccountRequestTimeout);
    // Registration lets AccountRequest travel as an argument in queued signals.
    qRegisterMetaType<WSClient::AccountRequest>();
}

WSClient::~WSClient()
{
    // The socket's signals are cut before the members go, so closing it cannot call back into a
    // half-destroyed client.
    releaseSocket();
    // The check matters for clients made directly through the constructor: deleting one of them
    // must not clear the shared instance.
    if (mInstance == this)
        mInstance = nullptr;
}

// The result is a single line of "name:value" pairs separated by semicolons, with none after the
// last pair.
QByteArray WSClient::versionHeader()
{
    const QString text = QStringLiteral("appType:Desktop;")
        + QStringLiteral("appVersion:%1;").arg(QuorvelSettings::BuildChoices::version())
        + QStringLiteral("deviceName:%1;").arg(QSysInfo::machineHostName())
        + QStringLiteral("systemVersion:%1").arg(systemVersion());
    return text.toUtf8();
}

// Reading stops at the first zero byte, so this suits keys made as text and not arbitrary binary
// data.
QString WSClient::bytesToText(const QByteArray &bytes)
{
    // The data of a byte array always ends with a zero byte.
    return QString::fromUtf8(bytes.constData());
}

// Opens a new link in place of any present one. The address is checked first: an invalid one is
// reported and returns before the serials and the socket are touched. After that the old link's
// waiting state is cleared, and only then is the new socket made and opened.
void WSClient::start(const QString &server)
{
    const QString text = server.startsWith(kUrlPrefix) ? server : kUrlPrefix + server;
    const QUrl url(text, QUrl::TolerantMode);
    const bool valid = url.isValid() && !url.host().isEmpty();
    QString session;
    {
        // The server and, on its first connection, its session key reach
        // the settings file in one write, a moment later: the window's first
        // picture and the connection do not wait for the disk. What a kill in
        // that moment loses, the next start makes again.
        const QuorvelSettings::Settings::WriteBatch batch(
            m_settings, QuorvelSettings::Settings::WriteBatch::Ending::WriteLate);
        m_settings->setCurrentServer(url.toString());
        if (valid) {
            session = m_settings->session();
            // The session key is made once and then reused, so later connections present the same
            // one.
            if (session.isEmpty()) {
                session = bytesToText(ZK_Crypt::genKey(64, false));
                m_settings->setSession(session);
            }
        }
    }
    if (!valid) {
        emit connectionError(tr("Невалидный адрес сервера"));
        return;
    }
    const QString sessionOTC = m_settings->sessionOTC();
    // The next code is sent in the handshake but stored only in onConnected(). If the handshake
    // fails, the stored code is unchanged and the next attempt sends it again.
    m_nextSessionOTC = bytesToText(ZK_Crypt::genKey(20, false));
    // Whatever was awaited on the old connection is not coming any more.
    m_awaitingContactList = false;
    m_heldMessages.clear();
    // The new serial cancels a failure report that onDisconnected() may have left waiting, which
    // would otherwise be shown against the new link.
    ++m_linkSerial;
    // A stretch under way sends nothing on another link.
    ++m_stretchSerial;
    forgetPlainLogin();

    initWebsocket();
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // Cleared because releasing the old socket through stop() sets it; left set, a loss of the new
    // link would count as wanted and go unreported.
    m_disconnectRequested = false;
    qCInfo(wsClientLogger).noquote() << Q_FUNC_INFO << "connecting to" << url.toString();
    // TLS, the upgrade and the server's "auth" are the first phase.
    startSignInPhase();
    m_socket->open(handshakeRequest(url, session, sessionOTC));
}

// Must run after start() has filled m_nextSessionOTC, which is read from the member while the
// other two values are passed in.
QNetworkRequest WSClient::handshakeRequest(const QUrl &url, const QString &session,
                                           const QString &sessionOTC) const
{
    // A null value would drop the header; an empty code is sent as empty.
    const auto headerValue = [](const QString &text) {
        const QByteArray value = text.toLocal8Bit();
        return value.isNull() ? QByteArray("") : value;
    };
    QNetworkRequest request(url);
    request.setRawHeader("session", headerValue(session));
    request.setRawHeader("os", "MacOS");
    request.setRawHeader("instantDisconnect", "1");
    request.setRawHeader("sessionOTC", headerValue(sessionOTC));
    request.setRawHeader("nextSessionOTC", headerValue(m_nextSessionOTC));
    request.setRawHeader("protocol", "1");
    request.setRawHeader("Version", versionHeader());
    return request;
}

// Replaces the socket instead of reusing it, so no connection or buffered data of the old link
// carries over. Everything is set up before start() opens it.
void WSClient::initWebsocket()
{
    releaseSocket();

    m_socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    m_socket->setSslConfiguration(TrustedTls::configured(m_socket->sslConfiguration()));
    // The same limit holds for a single frame and for a whole message, so splitting a message into
    // frames does not raise it.
    m_socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(kMaxIncomingMessageSize));
    m_socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(kMaxIncomingMessageSize));

    connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &WSClient::onError);
    connect(m_socket, &QWebSocket::sslErrors, this, &WSClient::onSslErrors);
    connect(m_socket, &QWebSocket::connected, this, &WSClient::onConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &WSClient::onDisconnected);
    // Frames and messages both count as activity, so one text message raises this signal at least
    // twice. Only complete text messages go on to onTextMessageReceived().
    connect(m_socket, &QWebSocket::textFrameReceived, this, &WSClient::sgAnyDataReceived);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &WSClient::sgAnyDataReceived);
    connect(m_socket, &QWebSocket::binaryFrameReceived, this, &WSClient::sgAnyDataReceived);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &WSClient::sgAnyDataReceived);
    connect(m_socket, &QWebSocket::pong, this, &WSClient::restartKillConnectionTimer);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &WSClient::onTextMessageReceived);
}

// Does nothing without a socket, so it may be called repeatedly.
void WSClient::releaseSocket()
{
    if (!m_socket)
        return;
    QWebSocket *socket = m_socket;
    // The member is cleared before closing, so code that runs during the close already sees no
    // socket.
    m_socket = nullptr;
    // A released socket reports nothing: a late disconnect of it must not be
    // taken for the new connection's.
    socket->disconnect(this);
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    // Deletion waits for the event loop because this can run inside one of the socket's own
    // signals, as when onDisconnected() calls stop().
    socket->deleteLater();
}

// Resets the link without emitting a signal of its own; callers report the reason afterwards. It
// also forgets the pending account request, so a caller that wants to report one must copy it
// first.
void WSClient::stop()
{
    qCInfo(wsClientLogger) << Q_FUNC_INFO;
    m_loggingOut = false;
    m_awaitingContactList = false;
    m_heldMessages.clear();
    ++m_linkSerial;
    ++m_stretchSerial;
    forgetPlainLogin();
    m_parameters->setLoggedIn(false);
    m_pingTimer.stop();
    m_killConnectionTimer.stop();
    m_signInPhaseTimer.stop();
    m_accountRequestTimer.stop();
    m_accountRequest = AccountRequest::None;
    // The state above is reset even without a socket; only the release needs one.
    if (!m_socket)
        return;
    m_disconnectRequested = true;
    releaseSocket();
}

void WSClient::connectingSocketError(const QString &error)
{
    stop();
    emit connectionError(error);
}

void WSClient::send(const QString &command, const QJsonObject &json)
{
    sendServerMessage(command, json);
}

void WSClient::send(const QString &command)
{
    sendServerMessage(command, QJsonObject());
}

void WSClient::onError(QAbstractSocket::SocketError error)
{
    // These errors get no report here. getErrorText() has no wording for them and would show just
    // a number, while a closed link is reported by onDisconnected() and a refused certificate by
    // onSslErrors().
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        qCInfo(wsClientLogger) << Q_FUNC_INFO << "ignored" << error;
        return;
    default:
        break;
    }
    qCWarning(wsClientLogger) << Q_FUNC_INFO << error;
    reportLinkFailure(getErrorText(error));
}

void WSClient::onSslErrors(const QList<QSslError> &errors)
{
    for (const QSslError &error : errors)
        qCWarning(wsClientLogger).noquote()
            << Q_FUNC_INFO << error.errorString() << error.certificate().subjectDisplayName();
    if (!m_socket)
        return;
    // The handshake is refused (nothing ignores these errors); the socket is
    // detached now so its failing handshake reports nothing more, and
    // released once its own signal has returned.
    const QString detail = errors.isEmpty() ? QString() : errors.first().errorString();
    const QString text = tr("Сертификат сервера не прошёл проверку, соединение прервано: %1").arg(detail);
    QPointer<QWebSocket> failed = m_socket;
    m_socket->disconnect(this);
    // The zero timer lets the socket's signal return first. If start() or stop() has replaced or
    // released the socket by then, the check fails and the old certificate problem is dropped.
    QTimer::singleShot(0, this, [this, failed, text] {
        if (!failed || failed != m_socket)
            return;
        reportLinkFailure(text);
    });
}

// The sign-in phase timer keeps running here, since an open socket does not yet mean that the
// server has answered.
void WSClient::onConnected()
{
    m_disconnectRequested = false;
    const QString url = m_socket ? m_socket->requestUrl().toString() : QString();
    m_settings->setLastConnectedServer(url);
    // The code offered in the handshake becomes the stored one now that the handshake has
    // succeeded; the next start() sends it as sessionOTC.
    m_settings->setSessionOTC(m_nextSessionOTC);
    m_nextSessionOTC.clear();
    qCInfo(wsClientLogger).noquote() << "connected to url:" << url;
    m_pingTimer.start(m_pingInterval);
    restartKillConnectionTimer();
    // Emitted last, so a receiver that calls stop() also stops the timers started above.
    emit connected();
}

void WSClient::onDisconnected()
{
    qCInfo(wsClientLogger) << Q_FUNC_INFO;
    const bool requested = m_disconnectRequested;
    m_disconnectRequested = false;
    QPointer<QWebSocket> failed = m_socket;
    // Copied before stop() resets it to None.
    const AccountRequest pending = m_accountRequest;
    // Stopped before the report, so a receiver that reconnects at once keeps
    // its new connection.
    stop();
    if (requested)
        return;
    // The socket reports its end before its cause: the error that follows
    // at once names it (a refused port, an unknown host). It is awaited for
    // the rest of this event, then the failure is reported once.
    const int serial = ++m_linkSerial;
    m_failureError = QAbstractSocket::UnknownSocketError;
    // stop() has cut the earlier connections of this socket, so the error needs a new one. The
    // socket still exists here because its deletion is only scheduled.
    if (failed)
        connect(failed, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                [this, serial](QAbstractSocket::SocketError error) {
                    // Only the first error is kept, as UnknownSocketError means that none has come
                    // yet.
                    if (serial == m_linkSerial && m_failureError == QAbstractSocket::UnknownSocketError)
                        m_failureError = error;
                });
    QTimer::singleShot(0, this, [this, serial, pending] {
        if (serial != m_linkSerial)
            return;
        const QString text = failureText(m_failureError);
        qCWarning(wsClientLogger) << "link lost:" << m_failureError;
        if (pending != AccountRequest::None)
            emit accountRequestFailed(pending, text);
        emit connectionError(text);
    });
}

QString WSClient::generalFailureText()
{
    return tr("Не удалось подключиться к серверу. Проверьте адрес сервера и подключение к интернету и "
              "повторите попытку.");
}

// Only errors that have a wording of their own in getErrorText() use it; the rest get the general
// text and not a number.
QString WSClient::failureText(QAbstractSocket::SocketError error) const
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::HostNotFoundError:
        return getErrorText(error);
    default:
        return generalFailureText();
    }
}

// The common path for a failure found on this side. The pending request is read before stop()
// clears it, and its failure is announced before that of the link.
void WSClient::reportLinkFailure(const QString &text)
{
    const AccountRequest pending = m_accountRequest;
    stop();
    if (pending != AccountRequest::None)
        emit accountRequestFailed(pending, text);
    emit connectionError(text);
}

void WSClient::startSignInPhase()
{
    // Starting a running timer restarts it, so each step of the sign-in gets the full time and the
    // steps do not share one limit.
    m_signInPhaseTimer.start(m_signInPhaseTimeout);
}

void WSClient::endSignInPhase()
{
    m_signInPhaseTimer.stop();
}

void WSClient::onSignInPhaseTimeout()
{
    qCWarning(wsClientLogger) << Q_FUNC_INFO << "no answer for" << m_signInPhaseTimeout << "ms"
                              << (m_socket ? m_socket->state() : QAbstractSocket::UnconnectedState);
    reportLinkFailure(generalFailureText());
}

// Only one request can be pending: a second call replaces the first and restarts the time limit.
void WSClient::startAccountRequest(AccountRequest request)
{
    m_accountRequest = request;
    m_accountRequestTimer.start(m_accountRequestTimeout);
}

// Returns true only for the reply that belongs to the pending request, and then clears it. Another
// command leaves the request and its timer running, and a repeated reply finds nothing pending and
// returns false.
bool WSClient::endsAccountRequest(const QString &command)
{
    const auto answers = [this, &command](AccountRequest request, const char *reply) {
        return m_accountRequest == request && command == QLatin1String(reply);
    };
    if (!answers(AccountRequest::RegistrationCode, "check_registration_code")
        && !answers(AccountRequest::Registration, "regist_user")
        && !answers(AccountRequest::PasswordResetRequest, "password_reset_requested")
        && !answers(AccountRequest::PasswordReset, "password_reseted"))
        return false;
    m_accountRequest = AccountRequest::None;
    m_accountRequestTimer.stop();
    return true;
}

void WSClient::failAccountRequest(const QString &error)
{
    const AccountRequest request = m_accountRequest;
    // With nothing pending no signal is sent, so callers need not check first.
    if (request == AccountRequest::None)
        return;
    // Cleared before the signal, so a receiver may start a new request at once without having it
    // wiped here.
    m_accountRequest = AccountRequest::None;
    m_accountRequestTimer.stop();
    qCWarning(wsClientLogger) << Q_FUNC_INFO << request << error;
    emit accountRequestFailed(request, error);
}

void WSClient::onAccountRequestTimeout()
{
    failAccountRequest(tr("Сервер не ответил на запрос. Проверьте подключение и повторите попытку."));
}

// The ping is half of the link check: its pong calls restartKillConnectionTimer(), which pushes
// the deadline back.
void WSClient::onPingTimerTimeout()
{
    if (m_socket)
        m_socket->ping(QByteArray());
}

// Tells a silent server from a busy program by comparing the time really passed with the time set.
// A timeout that came much too late proves nothing about the link, since pongs may be waiting
// unread. Only a timeout that came about on time ends the link.
void WSClient::onKillConnectionTimerTimeout()
{
    if (m_killArmed.isValid() && m_killArmed.elapsed() > m_killArmedFor + kBusySlack) {
        // Late: the program was busy, not the link silent. One more ping, one more ping's time.
        qCInfo(wsClientLogger) << Q_FUNC_INFO << "came" << m_killArmed.elapsed()
                               << "ms after it was set: asking again";
        if (m_socket)
            m_socket->ping(QByteArray());
        // The extra wait is at least a second: a ping interval of 500 ms still gives 1000. A pong
        // in that time restores the full interval.
        m_killArmedFor = qMax(m_pingInterval, 1000);
        m_killArmed.start();
        m_killConnectionTimer.start(m_killArmedFor);
        return;
    }
    qCWarning(wsClientLogger) << Q_FUNC_INFO << "no pong for" << m_killConnectionInterval << "ms";
    // The banner this reaches reconnects by itself: the text says what
    // happened, not what the user should do.
    reportLinkFailure(tr("Сервер перестал отвечать."));
}

void WSClient::restartKillConnectionTimer()
{
    // The length and the start are recorded together with the timer; the lateness check is only
    // right while all three agree.
    m_killArmedFor = m_killConnectionInterval;
    m_killArmed.start();
    m_killConnectionTimer.start(m_killConnectionInterval);
}

QString WSClient::getErrorText(QAbstractSocket::SocketError error) const
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return tr("Сервер разорвал соединение");
    case QAbstractSocket::NetworkError:
        return tr("Ошибка подключения к интернету");
    case QAbstractSocket::HostNotFoundError:
        return tr("Адрес сервера не найден");
    default:
        // The error number is added so that a case without its own wording can still be told
        // apart.
        return tr("Ошибка соединения") + QLatin1Char(' ') + QString::number(static_cast<int>(error));
    }
}

bool WSClient::isLinkOpen() const
{
    // A frame sink counts as an open link, whatever the state of the socket.
    return m_frameSink || (m_socket && m_socket->state() == QAbstractSocket::ConnectedState);
}

// The one place where frames are written; both send() overloads end here. Without a socket or a
// sink the frame is dropped and no error is raised.
void WSClient::sendServerMessage(const QString &command, const QJsonObject &json)
{
    // Checked first so that masking, which copies the whole object, costs nothing while frame
    // logging is off.
    if (wsFrameLogger().isDebugEnabled())
        qCDebug(wsFrameLogger).noquote() << "sent" << command << LogMasking::masked(json);
    if (!m_socket && !m_frameSink)
        return;
    // The waiting state is set before the frame goes out, so an answer that comes back at once
    // already finds it.
    if (command == QLatin1String("getContactList")) {
        m_awaitingContactList = true;
        startSignInPhase();
    } else if (command == QLatin1String("login")) {
        startSignInPhase();
    }
    // The command and its JSON are joined by "=", and a command without data carries an empty
    // object: "getContactList={}".
    const QString frame
        = command + QLatin1Char('=') + QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
    // The sink takes precedence, so with one set nothing is written to the socket.
    if (m_frameSink)
        m_frameSink(frame);
    else
        m_socket->sendTextMessage(frame);
}

bool WSClient::decryptPrivateKey(const QByteArray &stored)
{
    QByteArray privateKey;
    // On failure m_parameters keeps whatever key it had, and the caller learns of it from the
    // result alone.
    if (!m_crypt->decryptPrivateKey(stored, &privateKey))
        return false;
    m_parameters->setPrivateKey(privateKey);
    // Comes after the key is handed over, since decrypting and copying can leave parts of it in
    // the vector registers.
    QuorvelCrypto::wipeVectorRegisters();
    return true;
}

// Drops the key material and the signed-in state first, so receivers of authError already see a
// signed-out client. It does not call stop(), so the socket stays as it is.
void WSClient::failSignIn(const QString &error)
{
    m_parameters->setLoggedIn(false);
    m_parameters->clearPrivateKey();
    ZK_Crypt::forgetDecodedKeys();
    emit authError(error);
}

// Looked up on first use and kept, so code here should call this and not read m_contacts, which
// may still be null.
ContactList *WSClient::contacts()
{
    if (!m_contacts)
        m_contacts = ContactList::getInstance();
    return m_contacts;
}

#include "moc_WSClient.cpp"
