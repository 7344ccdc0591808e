#pragma once

#include "SignInPage.h"

class ClickableLabel;
class PolicyNotice;
class QLabel;
class QLineEdit;
class QPushButton;
class ToolTipLabel;

namespace QuorvelSettings {
class Settings;
}

// The login page: checks that login and password are filled and hands them on.
class Wnd_Auth : public SignInPage
{
    Q_OBJECT

public:
    // settings: where the stored session is read; the process-wide store when null.
    explicit Wnd_Auth(QWidget *parent = nullptr, QuorvelSettings::Settings *settings = nullptr);

    // The version label's tooltip: the start of the stored session id.
    QString getSession() const;

Q_SIGNALS:
    void loginData(QString login, QString password);
    void sgForgotPassword();
    void regButtonClicked();
    void changeServerButtonClicked();

public Q_SLOTS:
    void entrance();
    void showError(QString error);
    void clearLogin();
    void setLogin(const QString &login);
    // After a session the server ended: the login and the reason are shown,
    // and the page is shown without a text cursor in its fields, so that what
    // the user was still typing for a chat never lands in the login or the
    // password. A click in a field starts the sign-in.
    void offerSignInAgain(const QString &login, const QString &reason);
    // A registration finished: the new login is filled in, and the page
    // says so (not as an error).
    void showRegistered(const QString &login);
    void clearFields();
    void switchPassEchoMode();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    // The line under the fields: an error, or (notice) a plain message.
    void showLine(const QString &text, bool notice);
    void retranslateUi() override;
    // The way-out buttons leave the page empty once the window has moved on.
    void connectWayOut(QPushButton *button, void (Wnd_Auth::*signal)());

    QuorvelSettings::Settings *m_settings = nullptr;
    QLabel *m_loginIcon = nullptr;
    QLineEdit *m_loginEdit = nullptr;
    QLabel *m_passwdIcon = nullptr;
    QLineEdit *m_passwdEdit = nullptr;
    ClickableLabel *m_showPass = nullptr;
    QPushButton *m_forgotButton = nullptr;
    QLabel *m_errLabel = nullptr;
    PolicyNotice *m_policyNotice = nullptr;
    QPushButton *m_entranceButton = nullptr;
    QPushButton *m_regButton = nullptr;
    QPushButton *m_changeServerButton = nullptr;
    ToolTipLabel *m_version = nullptr;
    // The next show leaves the keyboard focus on the page itself.
    bool m_showWithoutCursor = false;
};
