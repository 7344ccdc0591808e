/*
 * Keeps a table of files whose last write failed and calls their retry functions from a timer
 * until a success removes them. Each report takes a number from a shared counter on the calling
 * thread, then reaches takeFailure() or takeSuccess() directly or as a queued call, so these
 * change the tables on the instance's thread without a lock. The numbers settle which report is
 * newer when they arrive out of order.
 */
#include "WriteProblems.h"

#include "SafeFiles.h"
#include "common_logging.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<quint64> g_order {0};

} // namespace

WriteProblems *WriteProblems::instance()
{
    static WriteProblems *shared = [] {
        auto *problems = new WriteProblems;
        if (QCoreApplication *application = QCoreApplication::instance()) {
            // The move comes first because QObject refuses a parent that lives in another thread.
            problems->moveToThread(application->thread());
            problems->setParent(application);
        }
        return problems;
    }();
    return shared;
}

WriteProblems::WriteProblems(QObject *parent)
    : QObject(parent)
{
    // A member is not a child by itself; with this parent the timer follows the object in
    // moveToThread().
    m_timer.setParent(this);
    m_timer.setInterval(kRetryMs);
    connect(&m_timer, &QTimer::timeout, this, &WriteProblems::retryAll);
}

void WriteProblems::failed(const QString &file, QObject *context, std::function<void()> retry)
{
    const quint64 order = ++g_order;
    if (QThread::currentThread() == thread()) {
        takeFailure(file, context, std::move(retry), order);
        return;
    }
    // The guard notices when the context is destroyed before the queued call runs; the report is
    // then dropped.
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        this,
        [this, file, guard, retry = std::move(retry), order]() mutable {
            if (guard)
                takeFailure(file, guard, std::move(retry), order);
        },
        Qt::QueuedConnection);
}

void WriteProblems::succeeded(const QString &file)
{
    const quint64 order = ++g_order;
    if (QThread::currentThread() == thread()) {
        takeSuccess(file, order);
        return;
    }
    QMetaObject::invokeMethod(this, [this, file, order] { takeSuccess(file, order); }, Qt::QueuedConnection);
}

void WriteProblems::takeFailure(const QString &file, QObject *context, std::function<void()> retry,
                                quint64 order)
{
    // A failure numbered 5 that arrives after success 7 is stale and ignored. A file with no
    // success yet gives 0, below any number handed out, since counting starts at 1.
    if (m_lastSuccess.value(file) > order)
        return;
    const auto known = m_waiting.constFind(file);
    if (known != m_waiting.constEnd() && known->order > order)
        return;
    // Both flags are read before the insert, which fills the table and may invalidate the
    // iterator. A retry that fails again finds its file still listed, so it neither logs nor emits
    // again.
    const bool first = m_waiting.isEmpty();
    const bool waitedBefore = known != m_waiting.constEnd();
    m_waiting.insert(file, {context, std::move(retry), order});
    if (!waitedBefore)
        qCWarning(lcCommon) << "a write of" << file << "failed; it is tried again every"
                            << m_timer.interval() / 1000 << "s";
    if (!m_timer.isActive())
        m_timer.start();
    if (first)
        emit problem(file, QuorvelCommon::SafeFiles::lowOnSpace(file));
}

void WriteProblems::takeSuccess(const QString &file, quint64 order)
{
    m_lastSuccess[file] = std::max(m_lastSuccess.value(file), order);
    const auto waiting = m_waiting.constFind(file);
    // Success 5 leaves a waiting failure 6 in place, because that write ended later.
    if (waiting == m_waiting.constEnd() || waiting->order > order)
        return;
    m_waiting.remove(file);
    qCInfo(lcCommon) << "the write of" << file << "went through";
    if (m_waiting.isEmpty()) {
        m_timer.stop();
        emit solved();
    }
}

void WriteProblems::retryAll()
{
    // A retry answers through failed or succeeded, which change the list.
    const QHash<QString, Waiting> waiting = m_waiting;
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it) {
        if (!it->context) {
            // A fresh number is higher than the one stored with the entry, so takeSuccess()
            // removes it and stops the timer if it was the last.
            takeSuccess(it.key(), ++g_order);
            continue;
        }
        if (it->retry)
            it->retry();
    }
}

#include "moc_WriteProblems.cpp"
