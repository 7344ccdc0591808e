// The call objects of the main window and their wiring to the server link.

#include "MainWindow.h"

#include "CallObjects.h"

namespace {

// Beside the executable (the application makes its folder the current one).
const QString kIceConfigFile = QStringLiteral("webRTC.config");

} // namespace

void MainWindow::initCalls()
{
    m_calls = new Calls::CallObjects(m_client, m_settings, this);
    m_audioInput = m_calls->audioInput();
    m_callsDirector = m_calls->callsDirector();
    m_chatCallsDirector = m_calls->chatCallsDirector();
    // A local ICE list replaces the server's for the whole run.
    m_calls->loadIceConfig(kIceConfigFile);
}
