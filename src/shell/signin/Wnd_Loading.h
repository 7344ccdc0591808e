#pragma once

#include <QQuickWidget>

namespace QuorvelSettings {
class Settings;
}

// The waiting page: an animation, optionally with a button that gives up the
// connection attempt. Published to its QML page as "loadingController".
class Wnd_Loading : public QQuickWidget
{
    Q_OBJECT
    Q_PROPERTY(bool needShowDisconnectButton READ needShowDisconnectButton CONSTANT)

public:
    // settings: where the stored session is read; the process-wide store when null.
    explicit Wnd_Loading(bool needShowDisconnectButton, QWidget *parent = nullptr,
                         QuorvelSettings::Settings *settings = nullptr);

    bool needShowDisconnectButton() const { return m_needShowDisconnectButton; }

    Q_INVOKABLE QString sessionShort() const;

Q_SIGNALS:
    void requestDisconnect();

private:
    const bool m_needShowDisconnectButton;
    QuorvelSettings::Settings *m_settings = nullptr;
};
