#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AudioInput;
class ContactList;
class WSClient;

namespace QuorvelSettings {
class Parameters;
class Settings;
} // namespace QuorvelSettings

namespace Calls {

class CallWidget;
class CallsDirector;
class ChatCallWidget;
class ChatCallsDirector;

// The call objects of one signed-in program and all their wiring: the shared
// microphone, the one-to-one and group directors on the server link, and the
// two call windows on the directors (the group-call window is made when a
// group call first shows). The main window makes one; tests make one
// per client in the same way. It owns everything it makes (the windows are
// top-level windows without a parent) and deletes it with itself.
class CallObjects : public QObject
{
    Q_OBJECT

public:
    // contacts, parameters: where the windows and the group director look
    // names and the own id up (null: the process's stores). Nothing is owned.
    CallObjects(WSClient *client, QuorvelSettings::Settings *settings, QObject *parent = nullptr,
                ContactList *contacts = nullptr, QuorvelSettings::Parameters *parameters = nullptr);
    ~CallObjects() override;

    AudioInput *audioInput() const { return m_audioInput; }
    CallsDirector *callsDirector() const { return m_callsDirector; }
    ChatCallsDirector *chatCallsDirector() const { return m_chatCallsDirector; }
    // The group-call window, made on its first use.
    ChatCallWidget *chatCallWidget();
    CallWidget *callWidget() const { return m_callWidget; }

    // A local ICE list (the file's JSON object, with "iceServers") replaces
    // the server's for the whole run: it is handed to both directors, which
    // then stop listening to the link's lists. False when the file cannot be
    // read or holds no JSON object (then one warning, and the server's lists
    // stay in charge).
    bool loadIceConfig(const QString &path);

    // Makes the calls' signalling key pairs ahead, on worker threads. The
    // call engine and the audio module are loaded on workers when a call or
    // a sound first needs them, the call window's parts at its first show.
    void loadAhead();

private:
    void switchMicrophone(bool on);

    QPointer<WSClient> m_client;
    AudioInput *m_audioInput = nullptr;
    CallsDirector *m_callsDirector = nullptr;
    ChatCallsDirector *m_chatCallsDirector = nullptr;
    QPointer<ChatCallWidget> m_chatCallWidget;
    ContactList *m_contacts = nullptr;
    CallWidget *m_callWidget = nullptr;
};

} // namespace Calls
