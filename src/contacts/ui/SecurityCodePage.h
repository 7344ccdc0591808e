#pragma once

#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QPushButton;
class SecurityCodeView;
class ZK_Crypt;
class ZK_User;

// A contact's page about its key: the security code of the user and the
// contact, whether the user verified it, a change the server named, and the
// actions "Отметить как проверенный" / "Снять отметку о проверке" and, for a
// new key held aside, "Принять новый код". It follows the contact's keys
// (ContactKeys::contactChanged) while it is open.
class SecurityCodePage : public QWidget
{
    Q_OBJECT

public:
    SecurityCodePage(ZK_Crypt &crypt, ZK_User *user, QWidget *parent = nullptr);

    // Computes the code again and shows the contact's state. Without a key
    // of the contact yet (someone who has never signed in when the contact
    // list came), asks the server for it once while the page is open.
    void refresh();

    SecurityCodeView *codeView() const { return m_code; }
    QLabel *stateLabel() const { return m_state; }
    QPushButton *verifyButton() const { return m_verify; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *backButton() const { return m_back; }

Q_SIGNALS:
    void back();

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // What the page is about is said when it opens: the keyboard lands on
    // its back button, which says nothing of the code or its state.
    void showEvent(QShowEvent *event) override;
    // Escape goes back as the back button does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void retranslate();
    void toggleVerified();
    void acceptShownKey();

    ZK_Crypt &m_crypt;
    QPointer<ZK_User> m_user;
    int m_userId;
    QByteArray m_shownKey; // the key the code on screen was computed from
    bool m_keyAsked = false; // the server was asked for the contact's key
    QLabel *m_title;
    QLabel *m_explanation;
    QLabel *m_state;
    SecurityCodeView *m_code;
    QPushButton *m_verify;
    QPushButton *m_accept;
    QPushButton *m_back;
};
