#pragma once

#include <QByteArray>
#include <QList>

// The buffering rules of call playback, without device or thread: the pending
// PCM between the network and the device, when to start, pause and resume
// feeding the device, and (in adaptive mode) the start threshold learned from
// underruns during the first second and the extra delay raised or cleared by
// the measured arrival rate. Times are milliseconds of a clock the owner
// passes in, so tests can drive it.
class PlaybackBuffer
{
public:
    // Bytes of t milliseconds of call audio (48 kHz, stereo, 16-bit).
    static int bytesFor(int ms);

    void start(int timeToBuffer, qint64 nowMs);
    void write(const QByteArray &data, qint64 nowMs);
    // One pass: the pieces to write now, each at most one period.
    QList<QByteArray> play(int bytesFree, int periodSize);
    // Drops the whole backlog once it reached the drop threshold.
    void verify();

    bool isStarted() const { return m_started; }
    int pendingBytes() const { return m_pending.size(); }
    bool isBuffering() const { return m_buffering; }
    int startThreshold() const { return m_startThreshold; }
    int dropThreshold() const { return m_dropThreshold; }
    int timeToBuffer() const { return m_timeToBuffer; }
    int learnedMargin() const { return m_learnedMargin; }
    bool inWarmUp() const { return m_warmUp; }

private:
    bool m_started = false;
    QByteArray m_pending;
    bool m_buffering = true;
    int m_startThreshold = 0;
    int m_timeToBuffer = 0;
    int m_appliedThreshold = 0;
    int m_dropThreshold = 0;
    qint64 m_clockStart = -1;
    bool m_adaptive = false;
    bool m_warmUp = false;
    int m_windowBytes = 0;
    int m_learnedMargin = 0;
    int m_warmUpBytes = 0;
};
