#pragma once

#include <QQuickWidget>
#include <QString>
#include <QTime>

class ContactList;
class QTimer;

namespace Calls {

class CallSounds;

// The window of a group call: the QML page "qrc:/qml/CallQuickWidget.qml"
// with the chat's name and initials, the call status and talk time, the
// hang-up, accept and microphone buttons and a panel with each participant's
// connection state; it plays the ringing, ring-back and call-end sounds. The
// group director drives it through the slots; the page calls back through the
// context property "controller"; the user's choices leave as requestAccept(),
// requestReject() and micStateChange(). Ctrl+D is the microphone button's key.
class ChatCallWidget : public QQuickWidget
{
    Q_OBJECT

public:
    static constexpr int kTalkTickMs = 1000;

    ChatCallWidget();
    ~ChatCallWidget() override;

    // Tests: where names come from (null: the process's store) and the
    // sounds (taken over; the window starts with MediaCallSounds).
    void setDirectory(ContactList *contacts);
    void setSounds(CallSounds *sounds);

    bool microphoneState() const { return m_microphoneState; }
    // The initials of a chat's name: the first two characters of a single
    // word, the first characters of the first two words; case unchanged.
    static QString initialsOf(const QString &name);

public Q_SLOTS:
    void showIncomingCall(int interlocutorId, bool isUsedStreamer);
    void showOutcomingCall(int interlocutorId, bool isUsedStreamer);
    void connectionEstablished();
    void callEnd();
    void updateConnectionState(int userId, QString state);
    // The microphone's mute as it is; said when it changes while shown.
    void setMuted(bool muted);
    // Whether a microphone records for the call; without one the page says
    // at once that the others hear nothing, and the call goes on.
    void setMicrophoneAvailable(bool available);

    // Called by the page.
    void handleAcceptButtonClick();
    void handleHangupButtonClick();
    void handleMicButtonClick();

Q_SIGNALS:
    void requestAccept();
    void requestReject();
    void micStateChange(bool state);

private:
    void showCall(const char *pageFunction, int chatId);
    // The page's title, chat and status, for screen readers; `ringing`
    // sends them as an alert.
    void announcePage(bool ringing);
    void callPage(const char *function, const QVariant &first = QVariant(),
                  const QVariant &second = QVariant());
    void onTalkTimerTick();
    // The page's microphone button and the line under the talk time.
    void showMicrophone(bool announce);
    bool micButtonShown() const;
    QString microphoneNotice() const;

    CallSounds *m_sounds;
    QTime m_talkTime;
    QTimer *m_talkTimer;
    bool m_microphoneState = false;
    bool m_inputMuted = false;
    bool m_microphoneAvailable = true;
    ContactList *m_contacts = nullptr;
};

} // namespace Calls
