#pragma once

#include "SignInPage.h"

class ClickableLabel;
class ErrorLine;
class QLabel;
class QLineEdit;
class PasswordStrengthPanel;
class QPushButton;
class QStackedWidget;

namespace QuorvelSettings {
class Settings;
}

// The two-step password reset: the e-mail address asks for a code, the code
// with the new password saves it. Under the organisation's stretch policy the
// second step also asks for the login: the new password is stretched for it
// before it leaves, and the server's answers do not name it.
class Wnd_ResetPwd : public SignInPage
{
    Q_OBJECT

public:
    static constexpr int kMinPasswordLength = 8;

    // settings: the organisation's policy (the password minimum); the
    // process-wide one when null.
    explicit Wnd_ResetPwd(QWidget *parent = nullptr, QuorvelSettings::Settings *settings = nullptr);

    void clearAll();

Q_SIGNALS:
    void getCode(QString email);
    // login: what the password is stretched for; empty without the stretch.
    void saveNewPassword(QString code, QString password, QString login);
    void cancel();

public Q_SLOTS:
    void checkEmail();
    void checkCode();
    void onPasswordResetRequestResult(bool result);
    void onPasswordResetResult(bool result);
    void onCancelButtonClicked();
    // A request of the current step ended without the server's answer.
    void showRequestError(const QString &error);
    void switchPassEchoMode();
    void switchConfirmEchoMode();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    QWidget *buildRequestStep();
    QWidget *buildSaveStep();
    void showStep(QWidget *step);
    // Whether the new password is stretched, so the login is asked for.
    bool asksLogin() const;
    void retranslateUi() override;

    QuorvelSettings::Settings *m_settings = nullptr;
    // The address the code was asked for: a word the estimate counts.
    QString m_email;
    QStackedWidget *m_stackedWidget = nullptr;
    QWidget *m_request = nullptr;
    QLabel *m_emailIcon = nullptr;
    QLineEdit *m_emailEdit = nullptr;
    ErrorLine *m_requestError = nullptr;
    QPushButton *m_sendCode = nullptr;
    QWidget *m_save = nullptr;
    QLabel *m_codeIcon = nullptr;
    QLineEdit *m_codeEdit = nullptr;
    QLabel *m_loginIcon = nullptr;
    QLineEdit *m_loginEdit = nullptr;
    QLabel *m_passwdIcon = nullptr;
    QLineEdit *m_passwdEdit = nullptr;
    ClickableLabel *m_showPass = nullptr;
    QLabel *m_confirmIcon = nullptr;
    QLineEdit *m_confirmEdit = nullptr;
    ClickableLabel *m_showConfirm = nullptr;
    PasswordStrengthPanel *m_strength = nullptr;
    ErrorLine *m_restoreError = nullptr;
    QPushButton *m_savePass = nullptr;
    QPushButton *m_cancel = nullptr;
};
