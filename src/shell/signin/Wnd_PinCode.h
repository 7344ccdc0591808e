#pragma once

#include <QQuickWidget>

namespace QuorvelSettings {
class Settings;
}

// The lock page of a running session: the account password unlocks it again.
// Published to its QML page as "pinCodeController".
class Wnd_PinCode : public QQuickWidget
{
    Q_OBJECT

public:
    // settings: where the stored session is read; the process-wide store when null.
    explicit Wnd_PinCode(QWidget *parent = nullptr, QuorvelSettings::Settings *settings = nullptr);

    Q_INVOKABLE QString sessionShort() const;
    Q_INVOKABLE void login(QString password);

Q_SIGNALS:
    void checkPassword(QString password);
    void logout();
    // The password was refused; the page accepts a new try.
    void authFailed();

private:
    QuorvelSettings::Settings *m_settings = nullptr;
};
