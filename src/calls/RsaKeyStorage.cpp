/*
 * Makes RSA pairs on worker threads and hands each to at most one receiver. getKeyPair() takes a
 * ready pair or leaves a waiter, and generateMore() serves the oldest live waiter before it fills
 * the pool. Pool and waiters change under one mutex, so a pair finished during a request is either
 * found in the pool or meets the waiter. deliver() then brings the pair to the application's
 * thread.
 */
#include "RsaKeyStorage.h"

#include "ZK_Crypt.h"
#include "calls_logging.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace Calls {

namespace {

RsaKeyStorage::RsaKeyPair cryptoPair()
{
    const std::pair<QByteArray, QByteArray> pair = ZK_Crypt::generateRsaKeys();
    return RsaKeyStorage::RsaKeyPair {pair.first, pair.second};
}

} // namespace

RsaKeyStorage &RsaKeyStorage::instance()
{
    static RsaKeyStorage storage;
    return storage;
}

RsaKeyStorage::RsaKeyStorage(Generator generator, int threads)
    : m_generator(generator ? std::move(generator) : Generator(&cryptoPair))
{
    m_threads.setMaxThreadCount(threads);
}

RsaKeyStorage::~RsaKeyStorage()
{
    // The workers use the members, so they must end before any member is destroyed.
    m_threads.waitForDone();
}

void RsaKeyStorage::startOnce()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_started)
            return;
        m_started = true;
    }
    generateMoreAsync();
    generateMoreAsync();
}

void RsaKeyStorage::getKeyPair(QObject *context, Receiver done)
{
    qCInfo(lcRsaKeyStorage) << Q_FUNC_INFO;
    // Asked for before the pool is looked at: the new pair refills the pool or serves a waiter, so
    // a request has a pair coming even if startOnce() never ran.
    generateMoreAsync();
    Waiter waiter {context, std::move(done)};
    RsaKeyPair pair;
    {
        QMutexLocker lock(&m_mutex);
        if (m_pool.isEmpty()) {
            m_waiters.append(std::move(waiter));
            return;
        }
        pair = m_pool.takeFirst();
    }
    deliver(waiter, pair);
}

void RsaKeyStorage::generateMoreAsync()
{
    qCInfo(lcRsaKeyStorage) << Q_FUNC_INFO;
    m_threads.start([this] { generateMore(); });
}

void RsaKeyStorage::generateMore()
{
    qCInfo(lcRsaKeyStorage) << Q_FUNC_INFO;
    Generator generator;
    {
        QMutexLocker lock(&m_mutex);
        generator = m_generator;
    }
    // Runs unlocked, as making a pair is slow and requests must go on meanwhile.
    const RsaKeyPair pair = generator();
    Waiter waiter;
    {
        QMutexLocker lock(&m_mutex);
        // A waiter whose object is gone needs nothing any more.
        while (!m_waiters.isEmpty() && !m_waiters.first().context)
            m_waiters.removeFirst();
        if (m_waiters.isEmpty()) {
            m_pool.append(pair);
            qCInfo(lcRsaKeyStorage) << Q_FUNC_INFO << "done";
            return;
        }
        waiter = m_waiters.takeFirst();
    }
    qCInfo(lcRsaKeyStorage) << Q_FUNC_INFO << "done";
    deliver(waiter, pair);
}

void RsaKeyStorage::deliver(const Waiter &waiter, const RsaKeyPair &pair)
{
    // The context lives on the GUI thread and may go at any time: it is looked
    // at only there. A context destroyed meanwhile drops the pair.
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    // Queued even from the application's own thread, so done never runs inside getKeyPair().
    QMetaObject::invokeMethod(
        application,
        [waiter, pair] {
            if (waiter.context)
                waiter.done(pair);
        },
        Qt::QueuedConnection);
}

void RsaKeyStorage::setGenerator(Generator generator)
{
    QMutexLocker lock(&m_mutex);
    m_generator = generator ? std::move(generator) : Generator(&cryptoPair);
}

int RsaKeyStorage::readyCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pool.size();
}

void RsaKeyStorage::waitForDone()
{
    // Answers may still be queued in the event loop when this returns.
    m_threads.waitForDone();
}

} // namespace Calls
