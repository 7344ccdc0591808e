#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class QIODevice;

// Writes to a device on a thread of its own, in the order given, so that a
// disk that holds up its writers (a large download under writeback) holds up
// that thread and not the caller's. The caller hands over bytes with write()
// and hears on its own thread, through queued signals, when the bytes waiting
// have fallen to the low mark and when everything is written.
//
// The device is not owned; nothing else may use it until finished(). Going
// away before finished() drops what is still waiting and waits only for the
// write under way.
class BackgroundWriter : public QObject
{
    Q_OBJECT

public:
    // Bytes waiting above which the caller should stop handing over more,
    // and the mark at which drained() tells it to go on.
    static constexpr qint64 kHighMark = 16 * 1024 * 1024;
    static constexpr qint64 kLowMark = 4 * 1024 * 1024;

    explicit BackgroundWriter(QIODevice *device, QObject *parent = nullptr);
    ~BackgroundWriter() override;

    // False once a write has failed (the bytes are then dropped).
    bool write(QByteArray bytes);
    // Bytes handed over and not yet written.
    qint64 waiting() const;
    bool isFull() const { return waiting() > kHighMark; }
    // No more bytes come: finished() once the waiting ones are written, or
    // at once dropping them when discard.
    void finish(bool discard);
    // After a failed write: why.
    bool failed() const;
    QString errorString() const;

Q_SIGNALS:
    // The bytes waiting fell to kLowMark after the caller found it full.
    void drained();
    // Once, after finish(), when nothing is written any more.
    void finished();

private:
    void run();

    QIODevice *m_device;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_queue;
    qint64 m_waiting = 0;
    bool m_ending = false;
    bool m_stopping = false; // the object goes: leave at once
    bool m_failed = false;
    bool m_wantsDrained = false;
    QString m_error;
    std::thread m_thread;
};
