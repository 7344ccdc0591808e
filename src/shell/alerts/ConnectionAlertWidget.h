#pragma once

#include "AlertWidget.h"

#include <QTimer>

class QLabel;
class QPushButton;
class ZKQuorvelProgressBar;

// The connection-lost banner: counts down from 5 seconds and then asks for a
// reconnection; offers to reconnect at once or to give up the connection.
class ConnectionAlertWidget : public AlertWidget
{
    Q_OBJECT

public:
    static constexpr int kReconnectDelay = 5;
    static constexpr int kTickInterval = 1000;

    explicit ConnectionAlertWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void prepareToShow(const QString &text) override;

    // Test seam; the default is one second.
    void setTickInterval(int milliseconds) { m_tickInterval = milliseconds; }

    int remainingSeconds() const { return m_remaining; }
    bool isCountingDown() const { return m_timer.isActive(); }

public Q_SLOTS:
    void reconnectTimerTimeout();
    void reconnectButtonClicked();
    void disconnectButtonClicked();
    void toggleReconnectLayoutWidgets(bool reconnecting);

Q_SIGNALS:
    void reconnectToServer();
    void disconnectFromServer();

private:
    int m_tickInterval = kTickInterval;
    int m_remaining = kReconnectDelay;
    QTimer m_timer;
    QLabel *m_helpLabel;
    QLabel *m_captionLabel;
    QLabel *m_countdownLabel;
    QPushButton *m_disconnectButton;
    QPushButton *m_connectButton;
    ZKQuorvelProgressBar *m_indicator;
};
