#pragma once

#include "SignInPage.h"

class ErrorLine;
class QLabel;
class QLineEdit;
class QPushButton;

// The page on which the registration (invitation) code is typed.
class Wnd_RegistrationCode : public SignInPage
{
    Q_OBJECT

public:
    explicit Wnd_RegistrationCode(QWidget *parent = nullptr);

Q_SIGNALS:
    void checkCode(QString code);
    void cancelRegistration();

public Q_SLOTS:
    void tryCode();
    void onRegistrationCodeAccepted();
    void onRegistrationCodeRejected();
    // The check ended without the server's answer; the code stays for another try.
    void showRequestError(const QString &error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void retranslateUi() override;

    const int m_minCodeLength;
    const int m_maxCodeLength;
    QLabel *m_codeIcon = nullptr;
    QLineEdit *m_codeEdit = nullptr;
    ErrorLine *m_error = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_cancel = nullptr;
};
