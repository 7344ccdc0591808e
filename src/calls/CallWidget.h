#pragma once

#include "CallAnnouncement.h"
#include "CallSounds.h"

#include <QPointer>
#include <QTime>
#include <QWidget>

#include <functional>
#include <memory>

class ContactList;
class QLabel;
class ContactKeys;
class SecurityCodeView;
class ZK_Crypt;
class QTimer;
class Ui_CallWidget;

namespace QuorvelSettings {
class Parameters;
} // namespace QuorvelSettings

namespace Calls {

// The window of a one-to-one call: the kind of call, the streamer status, the
// other party's avatar and login, the call status and the talk time, with a
// reject and an accept button, and the ringing, ring-back, busy and call-end
// sounds. It holds no call state: the one-to-one director says what to show
// through the slots, and the window reports the user's choices through
// requestAccept() and requestReject(). Closing it rejects the call.
class CallWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kErrorCloseDelayMs = 5000;
    static constexpr int kTalkTickMs = 1000;

    explicit CallWidget(QWidget *parent = nullptr);
    ~CallWidget() override;

    // Tests: where names come from (null: the process's stores), the sounds
    // (taken over; the window starts with MediaCallSounds) and the delay of
    // the close after an error.
    void setDirectory(ContactList *contacts, QuorvelSettings::Parameters *parameters);
    // Where the security code comes from (null: the process's crypto service).
    void setCrypt(ZK_Crypt *crypt) { m_crypt = crypt; }
    // The security code with the other party, shown for reading it aloud;
    // hidden when there is none.
    SecurityCodeView *securityCode() const { return m_code; }
    void setSounds(CallSounds *sounds);
    void setErrorCloseDelay(int ms);
    // Makes ahead what the window's first show needs, so that a call shows
    // it at once: its sounds, polish and layout; its native window; a first
    // picture drawn aside; its backing store drawn once. One part per call,
    // each short enough for one turn of the event loop; false, doing
    // nothing, once all are made or the window has shown (a call came first).
    bool prepareStep();
    // All the parts left, at once.
    void prepare();

public Q_SLOTS:
    void showIncomingCall(int interlocutorId, bool isUsedStreamer);
    void showOutcomingCall(int interlocutorId, bool isUsedStreamer);
    void connectionEstablished();
    void callEnd();
    // The call ended without the user (link or peer gone): the window says
    // why when the end comes, and closes after the error delay.
    void callLost(const QString &reason);
    void microphoneDetectionError();
    void initConnection();
    void callBusy();
    void streamerNotDetected();
    void faileContactStreamer();
    void streamerReadyToOutcomming();
    void streamerReadyToIncomming();

Q_SIGNALS:
    void requestAccept();
    void requestReject();
    // Declared for the main window's microphone wiring; this window has no
    // microphone button.
    void micStateChange(bool state);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setInterlocutorInfo(int id);
    // The code with the other party for the key remembered now; changed: the
    // server named another key during the call, which the window says.
    void showCodeFor(int id, const QString &name, bool changed);
    // Follows the remembered keys of the crypto service in use.
    void watchKeys(ZK_Crypt *crypt);
    // The security code and its caption, or neither for an empty code.
    void showSecurityCode(const QString &code);
    static QString codeCaptionText(const QString &name);
    static QString changedCaptionText(const QString &name);
    void showCall(int interlocutorId, bool isUsedStreamer);
    void raiseCall();
    // Where the window opens: over the program's own window while that shows
    // (two programs side by side each show their call over themselves), else
    // the middle of the screen; always inside the screen's free area.
    QRect placement() const;
    // The window's kind of call, other party and status, for screen readers.
    void announceState(CallAnnouncement::Urgency urgency);
    void errorAndDelayedFunc(const QString &text);
    void closeSequence();
    void onTalkTimerTick();
    // Runs the part with the security code's place filled by sample digits,
    // as tall as a code makes the window; what was shown is back after it.
    void withSampleCode(const std::function<void()> &part);

    std::unique_ptr<Ui_CallWidget> m_form;
    QTime m_talkTime;
    QTimer *m_talkTimer;
    QTimer *m_errorClose;
    QString m_lostReason;
    CallSounds *m_sounds;
    ContactList *m_contacts = nullptr;
    ZK_Crypt *m_crypt = nullptr;
    QLabel *m_codeCaption = nullptr;
    SecurityCodeView *m_code = nullptr;
    // Counts the codes asked for: only the last one asked is shown.
    int m_codeRequest = 0;
    int m_interlocutorId = 0;
    QString m_interlocutorName;
    QPointer<ContactKeys> m_watchedKeys;
    // The next part prepareStep() makes; past the last once the window showed.
    int m_preparePart = 0;
    QuorvelSettings::Parameters *m_parameters = nullptr;
};

} // namespace Calls
