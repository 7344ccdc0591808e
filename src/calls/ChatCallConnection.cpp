/*
 * Ties one companion's signalling object (CallsSPD) to its media session (WebRTC) and both to the
 * server. A companion's payload enters through handlePayload(), is wrapped as JSON and goes to the
 * signalling object, which passes peer messages to the media session or answers through
 * sendData(). What the media session produces takes the way back through the signalling object
 * before it reaches sendData(). Media state changes become a text for the window and a report for
 * the server. Both server paths, sendData() and setConnectionState(), stop once close() has set
 * m_closed.
 */
#include "ChatCallConnection.h"

#include "CallsSPD.h"
#include "WSClient.h"
#include "WebRTC.h"
#include "calls_logging.h"

#include <QTimer>

namespace Calls {

namespace {

// Group messages carry no invite id; the signalling only needs one that is not empty.
const QString kGroupInviteId = QStringLiteral("some_random_string_doesn't_matter");

// Numbers without a case, such as 0 or 1, give an empty text, and onMediaState() passes that on
// too.
QString stateText(int state)
{
    switch (state) {
    case 2:
        return ChatCallConnection::tr("соединение устанавливается");
    case 3:
        return ChatCallConnection::tr("соединение установлено");
    case 4:
        return ChatCallConnection::tr("соединение разорвано");
    case 5:
        return ChatCallConnection::tr("соединение не удалось");
    case 6:
        return ChatCallConnection::tr("соединение закрыто");
    default:
        return QString();
    }
}

} // namespace

ChatCallConnection::ChatCallConnection(WSClient *client, AudioInput *input,
                                       QSharedPointer<ChatCallKeyStorage> keyStorage, int chatId,
                                       int companionId, QJsonObject *iceServers, bool sendsKeyFirst,
                                       int ownUserId)
    : m_client(client)
    , m_chatId(chatId)
    , m_companionId(companionId)
    , m_spd(new CallsSPD(this, std::move(keyStorage)))
    , m_ownUserId(ownUserId)
    , m_webrtc(new WebRTC(input, iceServers, this))
    , m_sendsKeyFirst(sendsKeyFirst)
{
    qCInfo(lcChatCallConnection) << Q_FUNC_INFO << chatId << companionId
                                 << (sendsKeyFirst ? "true" : "false");
    connect(m_spd.data(), &CallsSPD::sendCallSDP, this, &ChatCallConnection::sendData);
    connect(m_spd.data(), &CallsSPD::sendPeerMessageToWebRTC, m_webrtc.data(), &WebRTC::handlePeerMessage);
    connect(m_webrtc.data(), &WebRTC::callSDP, m_spd.data(), &CallsSPD::handleOutcomingCallSDP);
    connect(m_spd.data(), &CallsSPD::needCreateOffer, m_webrtc.data(), &WebRTC::callUser);
    connect(m_webrtc.data(), &WebRTC::stateChanged, this, &ChatCallConnection::onMediaState);
    // Connected after onMediaState(), so the window text is emitted before the server report. The
    // number is dropped because the server gets the same word for each change.
    connect(m_webrtc.data(), &WebRTC::stateChanged, this,
            [this](int) { setConnectionState(QStringLiteral("READY")); });
    connect(m_webrtc.data(), &WebRTC::engineMissing, this,
            [this] { Q_EMIT stateChanged(tr("модуль звонков недоступен")); });
    // The zero timer runs after the constructor's caller has returned to the event loop. By then
    // the director has set the key recipient check and connected stateChanged(), so neither the
    // first key nor the first text slips past them.
    QTimer::singleShot(0, this, &ChatCallConnection::startKeyExchange);
}

ChatCallConnection::~ChatCallConnection()
{
    // Emitted while the object is still whole, so a connected director still forwards this last
    // text. The media session is then released before the signalling object that its signals lead
    // to.
    Q_EMIT stateChanged(tr("соединение завершено"));
    m_webrtc.reset();
    m_spd.reset();
}

void ChatCallConnection::setKeyRecipientCheck(std::function<bool(int)> check)
{
    m_keyRecipientCheck = std::move(check);
}

void ChatCallConnection::close()
{
    // Set before the microphone is released, so whatever that call triggers already finds the
    // connection closed.
    m_closed = true;
    // Its media may still report "connected" before it is deleted.
    if (m_webrtc)
        m_webrtc->releaseMicrophone();
}

void ChatCallConnection::startKeyExchange()
{
    // Set ahead of both branches: the side that waits needs it for its answers as much as the side
    // that starts.
    m_spd->setInviteId(kGroupInviteId);
    if (m_sendsKeyFirst) {
        // The pool may have no pair yet (the first group call of a session):
        // the state, the key and their texts then wait for it, in this order.
        m_spd->whenPairReady([this] {
            setConnectionState(QStringLiteral("sending_data"));
            m_spd->sendOwnPublicKey();
            Q_EMIT stateChanged(tr("публичный ключ отправлен"));
        });
    } else {
        // Nothing is sent from this side yet; the exchange goes on when handlePayload() brings the
        // companion's key.
        qCInfo(lcChatCallConnection) << "awayting public key...";
        Q_EMIT stateChanged(tr("ожидается публичный ключ"));
    }
}

void ChatCallConnection::sendData(const QString &, const QString &data, const QString &type,
                                  const QString &key)
{
    qCInfo(lcChatCallConnection) << Q_FUNC_INFO << m_companionId << type;
    if (m_closed)
        return;
    // Other types pass without the question, and so does the key when no check is set. The refusal
    // returns before the "отправлен" text, so the window never reports a key that was held back.
    if (type == QLatin1String("call_key") && m_keyRecipientCheck && !m_keyRecipientCheck(m_companionId)) {
        qCWarning(lcChatCallConnection)
            << "the call key is not sent to" << m_companionId << "- no member of the call's chat";
        return;
    }
    // One connection usually yields many ICE candidates; a text for each would hide the useful
    // ones.
    if (type != QLatin1String("candidate"))
        Q_EMIT stateChanged(type + tr(" отправлен"));
    if (!m_client)
        return;
    // One payload field serves both cases: a non-empty key wins, otherwise data is sent. A
    // candidate with an empty key therefore sends its data.
    m_client->sendServerMessage(QStringLiteral("chatCall.SendPayloadToUser"),
                                QJsonObject {{QStringLiteral("chat_id"), m_chatId},
                                             {QStringLiteral("kind"), type},
                                             {QStringLiteral("to_user_id"), m_companionId},
                                             {QStringLiteral("from_user_id"), m_ownUserId},
                                             {QStringLiteral("payload"), key.isEmpty() ? data : key}});
}

void ChatCallConnection::handlePayload(const QString &kind, const QString &payload)
{
    qCInfo(lcChatCallConnection) << Q_FUNC_INFO << kind << payload.size();
    Q_EMIT stateChanged(kind + tr(" получен"));
    // The two key kinds store the payload under their own name, the rest under "data". Payload "X"
    // of kind "pub_key" becomes {"type": "pub_key", "pub_key": "X"}; of kind "candidate" it
    // becomes {"type": "candidate", "data": "X"}.
    QString key = QStringLiteral("data");
    if (kind == QLatin1String("pub_key") || kind == QLatin1String("call_key"))
        key = kind;
    QJsonObject message {{QStringLiteral("type"), kind}, {key, payload}};
    m_spd->handleIncomingCallSDP(&message);
}

void ChatCallConnection::setConnectionState(const QString &state)
{
    qCInfo(lcChatCallConnection) << Q_FUNC_INFO << m_companionId << state;
    // m_client turns null by itself when the client is destroyed, so a late media report ends
    // here.
    if (!m_client || m_closed)
        return;
    m_client->sendServerMessage(QStringLiteral("chatCall.SetP2PConnectionState"),
                                QJsonObject {{QStringLiteral("chat_id"), m_chatId},
                                             {QStringLiteral("state"), state},
                                             {QStringLiteral("to_user_id"), m_companionId},
                                             {QStringLiteral("from_user_id"), m_ownUserId}});
}

void ChatCallConnection::onMediaState(int state)
{
    Q_EMIT stateChanged(stateText(state));
}

} // namespace Calls

#include "moc_ChatCallConnection.cpp"
