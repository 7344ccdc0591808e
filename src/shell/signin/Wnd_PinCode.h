#pragma once

#include <QQuickWidget>

class QmlPage;

namespace QuorvelSettings {
class Parameters;
class Settings;
} // namespace QuorvelSettings

// The lock page of a running session: the account password unlocks it again.
// Published to its QML page (on the window's shared engine) as
// "pinCodeController". In a signed-in session the password must match the
// session's own (its Hash1) before it goes to the server, so the server's
// answer alone never lifts the lock.
class Wnd_PinCode : public QQuickWidget
{
    Q_OBJECT

public:
    // settings: where the stored session is read; parameters: the session's
    // values; the process-wide ones when null.
    explicit Wnd_PinCode(QWidget *parent = nullptr, QuorvelSettings::Settings *settings = nullptr,
                         QuorvelSettings::Parameters *parameters = nullptr);

    Q_INVOKABLE QString sessionShort() const;
    Q_INVOKABLE void login(QString password);

Q_SIGNALS:
    // A password to send to the server (it matched the session's, or the
    // session has none to compare with yet).
    void checkPassword(QString password);
    void logout();
    // The password was refused; the page accepts a new try.
    void authFailed();
    // The password was not checked: the link to the server was down when it
    // was sent or went while its answer was awaited. The page accepts a new try.
    void passwordUnanswered();
    // The password was not sent: this session the server kept opens only
    // with a new sign-in (its login, which the password is stretched for, is
    // not known here). The page says so.
    void signInNeeded();

private:
    // Checks the form of the password the session's hashes are made of (the
    // password, or its stretch) and hands it on.
    void checkForm(const QString &password);

    QuorvelSettings::Settings *m_settings = nullptr;
    QuorvelSettings::Parameters *m_parameters = nullptr;
    QmlPage *m_page = nullptr;
};
