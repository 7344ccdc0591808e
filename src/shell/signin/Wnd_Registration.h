#pragma once

#include "SignInPage.h"

class ClickableLabel;
class ErrorLine;
class QLabel;
class QLineEdit;
class PasswordStrengthPanel;
class QPushButton;

namespace QuorvelSettings {
class Parameters;
class Settings;
} // namespace QuorvelSettings

// The page on which a new account is created with an accepted registration code.
class Wnd_Registration : public SignInPage
{
    Q_OBJECT

public:
    static constexpr int kMaxNameLength = 49;
    static constexpr int kMinPasswordLength = 8;

    // parameters: the server's length limits; settings: the organisation's
    // policy (the password minimum); the process-wide ones when null.
    explicit Wnd_Registration(QWidget *parent = nullptr, QuorvelSettings::Parameters *parameters = nullptr,
                              QuorvelSettings::Settings *settings = nullptr);

Q_SIGNALS:
    void registrate(QString name, QString login, QString pass, QString m_code);
    void cancelRegistration();

public Q_SLOTS:
    void doRegistration();
    void clearForm();
    void onRegistrationFailed(QStringList errors);
    void onRegistrationCodeAccepted(QString code);
    // The registration ended without the server's answer; the fields stay.
    void showRequestError(const QString &error);
    void switchPasswordEchoMode();
    void switchConfirmEchoMode();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void retranslateUi() override;
    // Appends the message for a server error key.
    void showError(const QString &key);

    QuorvelSettings::Parameters *m_parameters = nullptr;
    QuorvelSettings::Settings *m_settings = nullptr;
    QString m_code;
    QLabel *m_nameIcon = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_loginIcon = nullptr;
    QLineEdit *m_login = nullptr;
    QLabel *m_pwdIcon = nullptr;
    QLineEdit *m_pwd = nullptr;
    ClickableLabel *m_showPwd = nullptr;
    QLabel *m_confirmIcon = nullptr;
    QLineEdit *m_pwdConfirm = nullptr;
    ClickableLabel *m_showPwdConfirm = nullptr;
    PasswordStrengthPanel *m_strength = nullptr;
    ErrorLine *m_errorLabel = nullptr;
    QPushButton *m_regBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
};
