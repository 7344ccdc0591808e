/*
 * Decides how much call PCM to hold back before the device is fed. start() sets the thresholds,
 * write() queues network data and, in adaptive mode, judges the arrival rate, play() takes out
 * pieces for the room the device has, and verify() discards a backlog that grew too long. Until
 * start() has run, these calls do nothing. Both write() and play() may move the start threshold,
 * and play() then holds output until the queue reaches the new value.
 */
#include "PlaybackBuffer.h"

#include <QtMath>

namespace {

constexpr int kFrameBytes = 4; // 2 channels of 16 bits
constexpr double kBytesPerMs = 48000 * kFrameBytes / 1000.0;
constexpr int kRateWindowMs = 500;
constexpr int kStepMs = 100;
constexpr int kMaxExtraDelayMs = 900; // raised while at most this: tops out at 1000
constexpr int kWarmUpMs = 1000;

} // namespace

int PlaybackBuffer::bytesFor(int ms)
{
    const int bytes = int(qCeil(ms * kBytesPerMs));
    return (bytes + kFrameBytes - 1) / kFrameBytes * kFrameBytes;
}

void PlaybackBuffer::start(int timeToBuffer, qint64 nowMs)
{
    m_started = true;
    m_timeToBuffer = timeToBuffer;
    m_startThreshold = bytesFor(timeToBuffer);
    m_dropThreshold = bytesFor(kWarmUpMs) + bytesFor(timeToBuffer);
    // Zero selects adaptive mode; another value stays a fixed delay, so 200 ms starts at 38400
    // bytes and drops at 230400.
    if (timeToBuffer == 0) {
        m_adaptive = true;
        m_warmUp = true;
        m_clockStart = nowMs;
    }
}

void PlaybackBuffer::write(const QByteArray &data, qint64 nowMs)
{
    if (!m_started)
        return;
    if (m_warmUp) {
        m_warmUpBytes += data.size();
        if (m_warmUpBytes >= bytesFor(kWarmUpMs)) {
            m_warmUpBytes = 0;
            m_warmUp = false;
        }
    }
    if (m_adaptive && !m_warmUp && nowMs - m_clockStart >= kRateWindowMs) {
        const qint64 elapsed = nowMs - m_clockStart;
        m_clockStart = nowMs;
        // Scales the bytes to a 500 ms window: 60000 bytes in 600 ms count as 50000, below the
        // 72000 limit, so the delay grows by 100 ms.
        const int measured = int(qCeil(m_windowBytes * double(kRateWindowMs) / double(elapsed)));
        const int limit = bytesFor(kRateWindowMs) * 75 / 100;
        if (limit > measured) {
            if (m_timeToBuffer <= kMaxExtraDelayMs) {
                m_timeToBuffer += kStepMs;
                m_startThreshold = qMax(m_learnedMargin, bytesFor(m_timeToBuffer));
            }
        } else if (m_timeToBuffer > 0) {
            m_timeToBuffer = 0;
            m_startThreshold = m_learnedMargin;
            m_pending.clear();
        }
        m_windowBytes = 0;
    }
    m_windowBytes += data.size();
    m_pending.append(data);
}

QList<QByteArray> PlaybackBuffer::play(int bytesFree, int periodSize)
{
    QList<QByteArray> pieces;
    if (!m_started)
        return pieces;
    if (m_startThreshold != m_appliedThreshold) {
        if (m_pending.size() < m_startThreshold)
            return pieces;
        m_appliedThreshold = m_startThreshold;
    }
    // An emptied queue pauses output until the start threshold is reached again; a merely low one
    // plays on.
    if (m_pending.isEmpty()) {
        m_buffering = true;
        return pieces;
    }
    if (m_pending.size() >= m_startThreshold)
        m_buffering = false;
    else if (m_buffering)
        return pieces;

    const int chunks = periodSize > 0 ? bytesFree / periodSize : 0;
    // With room for four periods of 3840 bytes, a queue under 19200 raises the margin by 100 ms,
    // up to 1000 ms.
    if (m_warmUp && m_pending.size() < periodSize * chunks * 125 / 100
        && int(m_learnedMargin / kBytesPerMs) <= kMaxExtraDelayMs) {
        m_learnedMargin += bytesFor(kStepMs);
        m_startThreshold = qMax(m_learnedMargin, m_startThreshold);
    }
    for (int i = 0; i < chunks; ++i) {
        const QByteArray piece = m_pending.left(periodSize);
        m_pending.remove(0, piece.size());
        if (!piece.isEmpty())
            pieces.append(piece);
        if (piece.size() < periodSize)
            break;
    }
    return pieces;
}

void PlaybackBuffer::verify()
{
    if (m_started && m_pending.size() >= m_dropThreshold)
        m_pending.clear();
}
