// The call objects of the main window and their wiring to the server link.

#include "MainWindow.h"

#include "AudioInput.h"
#include "CallWidget.h"
#include "CallsDirector.h"
#include "ChatCallWidget.h"
#include "ChatCallsDirector.h"
#include "Settings.h"
#include "WSClient.h"
#include "shell_logging.h"

#include <QFile>
#include <QJsonDocument>

namespace {

// Beside the executable (the application makes its folder the current one).
const QString kIceConfigFile = QStringLiteral("webRTC.config");

} // namespace

void MainWindow::initCalls()
{
    using Calls::CallsDirector;
    using Calls::CallWidget;
    using Calls::ChatCallsDirector;
    using Calls::ChatCallWidget;

    m_audioInput = new AudioInput;
    m_audioInput->setAudioInput(m_settings->preferredAudioInput());
    connect(m_settings, &QuorvelSettings::Settings::preferredAudioInputChanged, m_audioInput,
            &AudioInput::setAudioInput);

    // Asked only once both directors exist; they outlive none of its uses.
    const auto callInProgress = [this]() {
        return (m_chatCallsDirector && m_chatCallsDirector->callInProgress())
            || (m_callsDirector && m_callsDirector->callInProgress());
    };

    auto *director = new CallsDirector(m_audioInput, callInProgress, this);
    m_callsDirector = director;
    connect(m_client, &WSClient::logout, director, &CallsDirector::processUpdateRSAKey);
    connect(m_client, &WSClient::setIceServers, director, &CallsDirector::setIceServers);
    connect(m_client, &WSClient::call_invite, director, &CallsDirector::answerRequestCall);
    connect(m_client, &WSClient::call_sdp, director, &CallsDirector::handleCallSDP);
    connect(director, &CallsDirector::sendCallSDP, m_client, &WSClient::callSdpV2);
    connect(director, &CallsDirector::callAccept, m_client, &WSClient::callAccept);
    connect(director, &CallsDirector::callReject, m_client, &WSClient::callReject);
    connect(director, &CallsDirector::requestCallInvite, m_client, &WSClient::requestCall);
    connect(m_client, &WSClient::call_invite_id, director, &CallsDirector::requestPerformCall);
    connect(m_client, &WSClient::call_accept, director, &CallsDirector::performCall);
    connect(m_client, &WSClient::call_reject, director, &CallsDirector::hendleCallReject);
    connect(m_client, &WSClient::call_busy, director, &CallsDirector::callBusy);

    m_chatCallsDirector = new ChatCallsDirector(m_client, callInProgress, m_audioInput);
    ChatCallsDirector *chatDirector = m_chatCallsDirector;
    connect(m_client, &WSClient::chatCallRinging, chatDirector, &ChatCallsDirector::handleIncomingCall);
    connect(m_client, &WSClient::chatCallUserAnswered, chatDirector, &ChatCallsDirector::handleNewCompanion);
    connect(m_client, &WSClient::chatCallPayload, chatDirector, &ChatCallsDirector::handlePayload);
    connect(m_client, &WSClient::chatCallState, chatDirector, &ChatCallsDirector::call);
    connect(m_client, &WSClient::chatCallP2pStates, chatDirector, &ChatCallsDirector::handleCompanionList);

    AudioInput *input = m_audioInput;
    const auto switchMicrophone = [input](bool on) {
        if (on)
            input->start();
        else
            input->stop();
    };

    auto *chatWindow = new ChatCallWidget;
    connect(chatDirector, &ChatCallsDirector::accepted, chatWindow, &ChatCallWidget::connectionEstablished);
    connect(chatDirector, &ChatCallsDirector::outcomingCall, chatWindow, &ChatCallWidget::showOutcomingCall);
    connect(chatDirector, &ChatCallsDirector::incomingCall, chatWindow, &ChatCallWidget::showIncomingCall);
    connect(chatDirector, &ChatCallsDirector::connectionStateChanged, chatWindow,
            &ChatCallWidget::updateConnectionState);
    connect(chatWindow, &ChatCallWidget::requestAccept, chatDirector, &ChatCallsDirector::accept);
    connect(chatWindow, &ChatCallWidget::micStateChange, this, switchMicrophone);
    connect(chatWindow, &ChatCallWidget::requestReject, chatDirector, &ChatCallsDirector::hangUp);
    connect(chatDirector, &ChatCallsDirector::callEnd, chatWindow, &ChatCallWidget::callEnd);

    auto *callWindow = new CallWidget;
    connect(callWindow, &CallWidget::micStateChange, this, switchMicrophone);
    connect(director, &CallsDirector::incomingCall, callWindow, &CallWidget::showIncomingCall);
    connect(director, &CallsDirector::outcomingCall, callWindow, &CallWidget::showOutcomingCall);
    connect(director, &CallsDirector::connectionEstablished, callWindow, &CallWidget::connectionEstablished);
    connect(director, &CallsDirector::initConnection, callWindow, &CallWidget::initConnection);
    connect(director, &CallsDirector::microphoneDetectionError, callWindow,
            &CallWidget::microphoneDetectionError);
    connect(director, &CallsDirector::callEnd, callWindow, &CallWidget::callEnd);
    connect(director, &CallsDirector::callBusy, callWindow, &CallWidget::callBusy);
    connect(callWindow, &CallWidget::requestAccept, director, &CallsDirector::createRequestCallAccept);
    connect(callWindow, &CallWidget::requestReject, director, &CallsDirector::createRequestCallReject);
    connect(director, &CallsDirector::faileContactStreamer, callWindow, &CallWidget::faileContactStreamer);
    connect(director, &CallsDirector::streamerNotDetected, callWindow, &CallWidget::streamerNotDetected);
    connect(director, &CallsDirector::streamerReadyToIncomming, callWindow,
            &CallWidget::streamerReadyToIncomming);
    connect(director, &CallsDirector::streamerReadyToOutcomming, callWindow,
            &CallWidget::streamerReadyToOutcomming);

    // A local ICE list replaces the server's for the whole run.
    QFile file(kIceConfigFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject iceServers = QJsonDocument::fromJson(file.readAll()).object();
    qCInfo(lcMainWindow) << Q_FUNC_INFO << "ICE servers from" << kIceConfigFile;
    Q_EMIT m_client->setIceServers(iceServers);
    // Only the directors stop listening; anyone else keeps the server's list.
    disconnect(m_client, &WSClient::setIceServers, director, nullptr);
    disconnect(m_client, &WSClient::setIceServers, chatDirector, nullptr);
}
