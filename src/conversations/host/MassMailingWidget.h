#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class ContactList;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class WSClient;
class ZK_Crypt;

namespace Administration {

// Sends one text to every authorised contact of the signed-in user, as a
// separate dialog message ("sendMsg") encrypted with that contact's own
// newest dialog key. A contact without a key yet costs one key request and
// gets its message when the answer brings a key.
//
// The walk goes through the contacts by id, one authorised contact per pause
// (200 ms by default) on a timer of the page, so the event loop keeps running
// and nothing waits in a nested loop; it stops when the page goes.
class MassMailingWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDefaultPause = 200;
    static constexpr int kMaxMessageLength = 4096;

    // The services default to their process-wide instances.
    explicit MassMailingWidget(QWidget *parent = nullptr, ContactList *store = nullptr,
                               WSClient *client = nullptr, ZK_Crypt *crypt = nullptr);

    // The pause after each authorised contact (test seam).
    void setPause(int milliseconds) { m_pause = milliseconds; }
    // True from a press of the send button until the walk has passed every contact.
    bool isSending() const { return m_sending; }

public Q_SLOTS:
    void pressSend();
    void incrementValue();

private:
    void setupUi();
    void walkOn();
    void finishWalk();
    // The send task of one contact: encrypts with the contact's newest key and
    // sends; no key, no message. The bar advances either way.
    void sendTo(int contactId, const QString &text, bool ownKeyTried = false);
    ContactList *store() const;
    WSClient *client() const;
    ZK_Crypt *crypt() const;

    ContactList *m_store = nullptr;
    WSClient *m_client = nullptr;
    ZK_Crypt *m_crypt = nullptr;
    QLabel *m_header = nullptr;
    QTextEdit *m_message = nullptr;
    QPushButton *m_sendButton = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QWidget *m_progress = nullptr;
    QLabel *m_value = nullptr;
    QLabel *m_count = nullptr;
    int m_pause = kDefaultPause;
    bool m_sending = false;
    // The user agreed to leave out the contacts whose code the organisation
    // wants compared first (for the press under way).
    bool m_unverifiedLeftOut = false;
    QString m_text;
    QList<int> m_pending;
};

} // namespace Administration
