// The call objects of the main window and their wiring to the server link.
// They are made when somebody signs in (or the server reports the session
// locked), not at start-up: the login page needs neither the microphone nor
// the call windows.

#include "MainWindow.h"

#include "CallObjects.h"
#include "CallsDirector.h"
#include "OrganisationPolicy.h"
#include "Settings.h"
#include "WSClient.h"

#include <QFileInfo>
#include <QTimer>

namespace {

// A local list of call servers that replaces the server's: beside the
// executable of a client that updates itself (the application makes its
// folder the current one), in /etc beside the organisation's policy for one a
// package manager installed.
QString iceConfigFile()
{
    const QString name = QStringLiteral("webRTC.config");
    if (QuorvelSettings::Settings::selfUpdateBuilt())
        return name;
    return QFileInfo(QuorvelSettings::OrganisationPolicy::systemFile()).path() + QLatin1Char('/') + name;
}
// After signing in, once the workspace has settled: what the first call needs
// is loaded on workers then.
constexpr int kCallsLoadAheadMs = 1500;

} // namespace

void MainWindow::rememberIceServers()
{
    // The server announces its list when the connection starts, before
    // anybody signs in: the directors made later start from it.
    connect(m_client, &WSClient::setIceServers, this, [this](const QJsonObject &iceServers) {
        m_lastIceServers = iceServers;
        m_iceServersAnnounced = true;
    });
}

void MainWindow::initCalls()
{
    if (m_calls)
        return;
    m_calls = new Calls::CallObjects(m_client, m_settings, this);
    m_audioInput = m_calls->audioInput();
    m_callsDirector = m_calls->callsDirector();
    m_chatCallsDirector = m_calls->chatCallsDirector();
    connect(m_client, &WSClient::criticalError, m_callsDirector, &Calls::CallsDirector::processUpdateRSAKey);
    if (m_iceServersAnnounced)
        Q_EMIT m_client->setIceServers(m_lastIceServers);
    // A local ICE list replaces the server's for the whole run.
    m_calls->loadIceConfig(iceConfigFile());
    QTimer::singleShot(kCallsLoadAheadMs, m_calls, &Calls::CallObjects::loadAhead);
}
