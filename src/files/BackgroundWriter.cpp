/*
 * Callers put byte arrays in a queue under m_mutex, and run() takes them out one at a time on its
 * own thread, releasing the lock while the device writes. m_waiting covers the queue and the piece
 * being written. finish() lets run() leave through the finished signal; the destructor makes it
 * leave without one.
 */
#include "BackgroundWriter.h"

#include <QIODevice>
#include <QMetaObject>

// The thread starts here, so m_thread has to stay the last member declared: run() uses the mutex,
// the queue and the flags at once.
BackgroundWriter::BackgroundWriter(QIODevice *device, QObject *parent)
    : QObject(parent)
    , m_device(device)
    , m_thread([this] { run(); })
{
}

BackgroundWriter::~BackgroundWriter()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

bool BackgroundWriter::write(QByteArray bytes)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failed)
            return false;
        m_waiting += bytes.size();
        // The bytes are queued even above the mark. With 15 MiB waiting, 2 MiB more makes 17, over
        // 16, and drained() follows once 4 MiB or less remain.
        if (m_waiting > kHighMark)
            m_wantsDrained = true;
        m_queue.push_back(std::move(bytes));
    }
    m_wake.notify_all();
    return true;
}

qint64 BackgroundWriter::waiting() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting;
}

void BackgroundWriter::finish(bool discard)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
        if (discard) {
            // Only queued pieces are counted off; run() subtracts the one it is writing.
            for (const QByteArray &bytes : m_queue)
                m_waiting -= bytes.size();
            m_queue.clear();
        }
    }
    m_wake.notify_all();
}

bool BackgroundWriter::failed() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

QString BackgroundWriter::errorString() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void BackgroundWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_ending || !m_queue.empty(); });
        if (m_stopping)
            return;
        if (m_queue.empty()) {
            // Ending and all written. The signal is queued: it reaches the
            // object on its thread, or is dropped with it.
            QMetaObject::invokeMethod(this, &BackgroundWriter::finished, Qt::QueuedConnection);
            return;
        }
        const QByteArray bytes = std::move(m_queue.front());
        m_queue.pop_front();
        // After a failure the remaining pieces are counted off without touching the device, so
        // drained() and finished() still come and m_error keeps the first cause.
        const bool dropped = m_failed;
        lock.unlock();
        const bool written = dropped || m_device->write(bytes) == bytes.size();
        const QString error = written ? QString() : m_device->errorString();
        lock.lock();
        m_waiting -= bytes.size();
        if (!written && !m_failed) {
            m_failed = true;
            m_error = error;
        }
        if (m_wantsDrained && m_waiting <= kLowMark) {
            m_wantsDrained = false;
            QMetaObject::invokeMethod(this, &BackgroundWriter::drained, Qt::QueuedConnection);
        }
    }
}
