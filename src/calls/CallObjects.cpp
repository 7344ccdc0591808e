#include "CallObjects.h"

#include "AudioInput.h"
#include "CallWidget.h"
#include "CallsDirector.h"
#include "ChatCallWidget.h"
#include "ChatCallsDirector.h"
#include "RsaKeyStorage.h"
#include "Settings.h"
#include "WSClient.h"
#include "calls_logging.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace Calls {

CallObjects::CallObjects(WSClient *client, QuorvelSettings::Settings *settings, QObject *parent,
                         ContactList *contacts, QuorvelSettings::Parameters *parameters)
    : QObject(parent)
    , m_client(client)
{
    m_audioInput = new AudioInput;
    m_audioInput->setAudioInput(settings->preferredAudioInput());
    connect(settings, &QuorvelSettings::Settings::preferredAudioInputChanged, m_audioInput,
            &AudioInput::setAudioInput);

    // Asked only once both directors exist.
    const auto callInProgress = [this]() {
        return (m_chatCallsDirector && m_chatCallsDirector->callInProgress())
            || (m_callsDirector && m_callsDirector->callInProgress());
    };

    auto *director = new CallsDirector(m_audioInput, callInProgress, this);
    m_callsDirector = director;
    connect(client, &WSClient::logout, director, &CallsDirector::processUpdateRSAKey);
    connect(client, &WSClient::setIceServers, director, &CallsDirector::setIceServers);
    connect(client, &WSClient::call_invite, director, &CallsDirector::answerRequestCall);
    connect(client, &WSClient::call_sdp, director, &CallsDirector::handleCallSDP);
    connect(director, &CallsDirector::sendCallSDP, client, &WSClient::callSdpV2);
    connect(director, &CallsDirector::callAccept, client, &WSClient::callAccept);
    connect(director, &CallsDirector::callReject, client, &WSClient::callReject);
    connect(director, &CallsDirector::requestCallInvite, client, &WSClient::requestCall);
    connect(client, &WSClient::call_invite_id, director, &CallsDirector::requestPerformCall);
    connect(client, &WSClient::call_accept, director, &CallsDirector::performCall);
    connect(client, &WSClient::call_reject, director, &CallsDirector::hendleCallReject);
    connect(client, &WSClient::call_busy, director, &CallsDirector::callBusy);
    connect(client, &WSClient::call_offline, director, &CallsDirector::peerUnreachable);
    // A lost link ends the call here; the server hears of it once it is back.
    connect(client, &WSClient::connectionError, director, &CallsDirector::linkLost);
    connect(client, &WSClient::contactListReceived, director, &CallsDirector::linkRestored);

    m_chatCallsDirector = new ChatCallsDirector(client, callInProgress, m_audioInput, contacts);
    ChatCallsDirector *chatDirector = m_chatCallsDirector;
    connect(client, &WSClient::chatCallRinging, chatDirector, &ChatCallsDirector::handleIncomingCall);
    connect(client, &WSClient::chatCallUserAnswered, chatDirector, &ChatCallsDirector::handleNewCompanion);
    connect(client, &WSClient::chatCallPayload, chatDirector, &ChatCallsDirector::handlePayload);
    connect(client, &WSClient::chatCallState, chatDirector, &ChatCallsDirector::call);
    connect(client, &WSClient::chatCallP2pStates, chatDirector, &ChatCallsDirector::handleCompanionList);

    // The group-call window (a QML page of its own) is made when a group call
    // first shows; until then nothing is on it to update.
    m_contacts = contacts;
    connect(chatDirector, &ChatCallsDirector::accepted, this, [this] {
        if (m_chatCallWidget)
            m_chatCallWidget->connectionEstablished();
    });
    connect(chatDirector, &ChatCallsDirector::outcomingCall, this, [this](int chatId, bool isUsedStreamer) {
        chatCallWidget()->showOutcomingCall(chatId, isUsedStreamer);
    });
    connect(chatDirector, &ChatCallsDirector::incomingCall, this, [this](int chatId, bool isUsedStreamer) {
        chatCallWidget()->showIncomingCall(chatId, isUsedStreamer);
    });
    connect(chatDirector, &ChatCallsDirector::connectionStateChanged, this,
            [this](int userId, const QString &state) {
                if (m_chatCallWidget)
                    m_chatCallWidget->updateConnectionState(userId, state);
            });
    connect(chatDirector, &ChatCallsDirector::callEnd, this, [this] {
        if (m_chatCallWidget)
            m_chatCallWidget->callEnd();
    });
    // Both windows show the microphone as it is: muted, or not recording.
    connect(m_audioInput, &AudioInput::mutedChanged, this, [this](bool muted) {
        m_callWidget->setMuted(muted);
        if (m_chatCallWidget)
            m_chatCallWidget->setMuted(muted);
    });
    connect(m_audioInput, &AudioInput::availabilityChanged, this, [this](bool available) {
        // The window of the call that wants the microphone says so.
        if (m_callsDirector->callInProgress())
            m_callWidget->setMicrophoneAvailable(available);
        if (m_chatCallWidget && (m_chatCallsDirector->callInProgress() || available))
            m_chatCallWidget->setMicrophoneAvailable(available);
    });
    // The server ends a group call's part of a lost link; so does this side.
    connect(client, &WSClient::connectionError, chatDirector, [chatDirector] {
        if (chatDirector->callInProgress())
            chatDirector->hangUp();
    });

    m_callWidget = new CallWidget(nullptr);
    CallWidget *callWindow = m_callWidget;
    callWindow->setDirectory(contacts, parameters);
    connect(callWindow, &CallWidget::micStateChange, this, &CallObjects::switchMicrophone);
    connect(director, &CallsDirector::incomingCall, callWindow, &CallWidget::showIncomingCall);
    connect(director, &CallsDirector::outcomingCall, callWindow, &CallWidget::showOutcomingCall);
    connect(director, &CallsDirector::connectionEstablished, callWindow, &CallWidget::connectionEstablished);
    connect(director, &CallsDirector::initConnection, callWindow, &CallWidget::initConnection);
    connect(director, &CallsDirector::microphoneDetectionError, callWindow,
            &CallWidget::microphoneDetectionError);
    connect(director, &CallsDirector::callLost, callWindow, &CallWidget::callLost);
    connect(director, &CallsDirector::callEnd, callWindow, &CallWidget::callEnd);
    connect(director, &CallsDirector::callBusy, callWindow, &CallWidget::callBusy);
    connect(director, &CallsDirector::callWaiting, callWindow, &CallWidget::showWaitingCall);
    connect(director, &CallsDirector::callWaitingEnded, callWindow, &CallWidget::hideWaitingCall);
    connect(callWindow, &CallWidget::requestDeclineWaiting, director, &CallsDirector::declineWaitingCall);
    connect(callWindow, &CallWidget::requestAccept, director, &CallsDirector::createRequestCallAccept);
    connect(callWindow, &CallWidget::requestReject, director, &CallsDirector::createRequestCallReject);
    connect(director, &CallsDirector::faileContactStreamer, callWindow, &CallWidget::faileContactStreamer);
    connect(director, &CallsDirector::streamerNotDetected, callWindow, &CallWidget::streamerNotDetected);
    connect(director, &CallsDirector::streamerReadyToIncomming, callWindow,
            &CallWidget::streamerReadyToIncomming);
    connect(director, &CallsDirector::streamerReadyToOutcomming, callWindow,
            &CallWidget::streamerReadyToOutcomming);
}

ChatCallWidget *CallObjects::chatCallWidget()
{
    if (m_chatCallWidget)
        return m_chatCallWidget;
    m_chatCallWidget = new ChatCallWidget;
    ChatCallWidget *chatWindow = m_chatCallWidget;
    ChatCallsDirector *chatDirector = m_chatCallsDirector;
    chatWindow->setDirectory(m_contacts);
    connect(chatWindow, &ChatCallWidget::requestAccept, chatDirector, &ChatCallsDirector::accept);
    connect(chatWindow, &ChatCallWidget::micStateChange, this, &CallObjects::switchMicrophone);
    connect(chatWindow, &ChatCallWidget::requestReject, chatDirector, &ChatCallsDirector::hangUp);
    return chatWindow;
}

CallObjects::~CallObjects()
{
    // The group director tells of its connections' ends while it goes: the
    // window goes first, and nothing is relayed to it or made any more.
    if (m_chatCallsDirector)
        disconnect(m_chatCallsDirector, nullptr, this, nullptr);
    delete m_callWidget;
    delete m_chatCallWidget.data();
    delete m_chatCallsDirector;
    delete m_callsDirector;
    m_chatCallsDirector = nullptr;
    m_callsDirector = nullptr;
    delete m_audioInput;
}

void CallObjects::switchMicrophone(bool on)
{
    m_audioInput->setMuted(!on);
}

void CallObjects::loadAhead()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
    // Key pairs for the calls' signalling, made on workers. Nothing else: the
    // call engine and the audio module (with the sound server's libraries)
    // are loaded on workers when a call or a sound first comes, and the call
    // window's native window and backing store are made at its first show;
    // a client signed in and not calling keeps them out of its memory.
    RsaKeyStorage::instance().startOnce();
}

bool CallObjects::loadIceConfig(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !m_client)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        qCWarning(lcCalls).noquote() << path << "holds no JSON object; the server's ICE servers stay in use";
        return false;
    }
    const QJsonObject iceServers = document.object();
    qCInfo(lcCalls) << Q_FUNC_INFO << "ICE servers from" << path;
    Q_EMIT m_client->setIceServers(iceServers);
    // Only the directors stop listening; anyone else keeps the server's list.
    disconnect(m_client, &WSClient::setIceServers, m_callsDirector, nullptr);
    disconnect(m_client, &WSClient::setIceServers, m_chatCallsDirector, nullptr);
    return true;
}

} // namespace Calls

#include "moc_CallObjects.cpp"
