#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class QTimer;

namespace Calls {

class SharedDirChannel;

// The command protocol with the streamer program over the shared folder: the
// probe ("checkStreamer", answered within the time-out), the session request
// ("getSession") and the streamer's own reports.
class StreamerChannel : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeoutMs = 5000;

    explicit StreamerChannel(QObject *parent = nullptr);

    void initChannel(const QString &sharedDirPath);
    void initStreamer(const QString &url);
    // Tests: a shorter wait for the probe's answer.
    void setTimeoutInterval(int ms);
    SharedDirChannel *channel() const { return m_channel; }

public Q_SLOTS:
    void onReceive(const QJsonObject &reply);
    void onTimeout();
    void onFailSend();

Q_SIGNALS:
    void streamerReady(QString streamerSession);
    void microphoneDetectionError();
    void connectionEstablished();
    void initConnection();
    void timeout();
    void failSend();

private:
    SharedDirChannel *m_channel = nullptr;
    QTimer *m_timer;
    QString m_url;
    int m_timeoutMs = kDefaultTimeoutMs;
};

} // namespace Calls
