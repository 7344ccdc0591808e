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
// requestReject() and micStateChange().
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

    CallSounds *m_sounds;
    QTime m_talkTime;
    QTimer *m_talkTimer;
    bool m_microphoneState = false;
    ContactList *m_contacts = nullptr;
};

} // namespace Calls
