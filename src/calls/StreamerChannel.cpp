/*
 * Runs the start-up dialogue with the streamer: initStreamer() sends the probe, its answer
 * triggers the session request with the stored URL, and the session reply ends in streamerReady().
 * initChannel() must come first, since without a channel initStreamer() does nothing but log. The
 * timer covers the probe alone. A time-out or a failed write forgets the URL and is passed on as a
 * signal.
 */
#include "StreamerChannel.h"

#include "SharedDirChannel.h"
#include "calls_logging.h"

#include <QTimer>

namespace Calls {

StreamerChannel::StreamerChannel(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &StreamerChannel::onTimeout);
}

void StreamerChannel::setTimeoutInterval(int ms)
{
    // Used from the next initStreamer() on; a running wait keeps its length.
    m_timeoutMs = ms;
}

void StreamerChannel::initChannel(const QString &sharedDirPath)
{
    // The channel is created once; later calls only move it to another folder, so the signal
    // connections are not doubled. Requests go to in.json, replies come from out.json.
    if (m_channel) {
        if (m_channel->sharedDirPath() != sharedDirPath)
            m_channel->setSharedDirPath(sharedDirPath);
        return;
    }
    m_channel = new SharedDirChannel(this, sharedDirPath, QStringLiteral("in"), QStringLiteral("out"));
    connect(m_channel, &SharedDirChannel::receive, this, &StreamerChannel::onReceive);
    connect(m_channel, &SharedDirChannel::failSend, this, &StreamerChannel::onFailSend);
}

void StreamerChannel::initStreamer(const QString &url)
{
    qCInfo(lcStreamer) << Q_FUNC_INFO << url;
    if (!m_channel)
        return;
    m_url = url;
    // Started first: a failed write stops it again.
    m_timer->start(m_timeoutMs);
    m_channel->send(QJsonObject {{QStringLiteral("command"), QStringLiteral("checkStreamer")}});
}

void StreamerChannel::onReceive(const QJsonObject &reply)
{
    // A reply without a known command, such as the empty object from unreadable text, is ignored.
    const QString command = reply.value(QStringLiteral("command")).toString();
    if (command == QLatin1String("checkStreamer")) {
        m_timer->stop();
        m_channel->send(QJsonObject {{QStringLiteral("command"), QStringLiteral("getSession")},
                                     {QStringLiteral("url"), m_url}});
    } else if (command == QLatin1String("getSession")) {
        Q_EMIT streamerReady(reply.value(QStringLiteral("streamerSession")).toString());
    } else if (command == QLatin1String("microphoneDetectionError")) {
        Q_EMIT microphoneDetectionError();
    } else if (command == QLatin1String("connectionEstablished")) {
        Q_EMIT connectionEstablished();
    } else if (command == QLatin1String("initConnection")) {
        Q_EMIT initConnection();
    }
}

void StreamerChannel::onTimeout()
{
    qCInfo(lcStreamer) << Q_FUNC_INFO;
    m_timer->stop();
    m_url.clear();
    Q_EMIT timeout();
}

void StreamerChannel::onFailSend()
{
    m_timer->stop();
    m_url.clear();
    Q_EMIT failSend();
}

} // namespace Calls

#include "moc_StreamerChannel.cpp"
