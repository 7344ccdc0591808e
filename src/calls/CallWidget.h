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
class QPushButton;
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
//
// While a call runs, the mute button (Ctrl+D) switches the microphone off and
// on; the line under the talk time says when the other side hears nothing
// (muted, or no microphone records).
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
    // The microphone's mute as it is (the user's choice comes back here);
    // said to screen readers when it changes while the window shows.
    void setMuted(bool muted);
    // Whether a microphone records for the call; without one the window
    // says at once that the other side hears nothing, and the call goes on.
    void setMicrophoneAvailable(bool available);
    // Someone else calls during this call: who, and a button to decline it.
    void showWaitingCall(int interlocutorId);
    void hideWaitingCall();

Q_SIGNALS:
    void requestAccept();
    void requestReject();
    // The user declined the call waiting during this one.
    void requestDeclineWaiting();
    // The user switched the microphone on (true) or off with the mute
    // button or its key.
    void micStateChange(bool state);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setInterlocutorInfo(int id);
    // The name the window shows for a party.
    QString shownNameOf(int id) const;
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
    // The program's own window the call window stands over; null for none.
    QWidget *windowBelow() const;
    // How the call ends, for screen readers: its duration when it was
    // talking, a missed call when it rang here unanswered; empty otherwise.
    QString endingText() const;
    // The window's kind of call, other party and status, for screen readers.
    void announceState(CallAnnouncement::Urgency urgency);
    void errorAndDelayedFunc(const QString &text);
    void closeSequence();
    void onTalkTimerTick();
    void applyMuted(bool muted, bool announce);
    // The mute button shows while a call runs (and the line under it with it).
    void setMuteShown(bool shown);
    // The line under the talk time: why the other side hears nothing, if so.
    void showMicrophoneState();
    // Tall enough for what it shows; the window keeps its width.
    void fitHeight();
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
    QWidget *m_waiting = nullptr;
    QLabel *m_waitingText = nullptr;
    QPushButton *m_declineWaiting = nullptr;
    SecurityCodeView *m_code = nullptr;
    // Counts the codes asked for: only the last one asked is shown.
    int m_codeRequest = 0;
    int m_interlocutorId = 0;
    QString m_interlocutorName;
    QPointer<ContactKeys> m_watchedKeys;
    // The next part prepareStep() makes; past the last once the window showed.
    int m_preparePart = 0;
    QuorvelSettings::Parameters *m_parameters = nullptr;
    bool m_muted = false;
    // Rings here, not answered yet.
    bool m_ringing = false;
    // Declined or hung up by the person here.
    bool m_endedHere = false;
    bool m_microphoneAvailable = true;
};

} // namespace Calls
