#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

// Files of ours whose last write failed (a full disk, most often): each is
// written again every little while until it lands, and the person hears of
// it once, not at every failed attempt. Calls come from any thread; the
// retries run on the thread of the instance.
class WriteProblems : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRetryMs = 10000;

    // The process-wide one, on the main thread.
    static WriteProblems *instance();

    explicit WriteProblems(QObject *parent = nullptr);

    // A write of file failed; retry writes it again (and says how it went
    // through failed or succeeded). Dropped when context is gone.
    void failed(const QString &file, QObject *context, std::function<void()> retry);
    // The file is written.
    void succeeded(const QString &file);

    bool waiting() const { return !m_waiting.isEmpty(); }
    void setRetryInterval(int milliseconds) { m_timer.setInterval(milliseconds); }

Q_SIGNALS:
    // Once, when a write fails while no other waits; noSpace: the disk is full.
    void problem(const QString &file, bool noSpace);
    // Every file that waited is written.
    void solved();

private:
    struct Waiting
    {
        QPointer<QObject> context;
        std::function<void()> retry;
        quint64 order = 0;
    };

    // order: when the write ended, among all of them; a report that comes
    // late from another thread changes nothing a later one said.
    void takeFailure(const QString &file, QObject *context, std::function<void()> retry, quint64 order);
    void takeSuccess(const QString &file, quint64 order);
    void retryAll();

    QHash<QString, Waiting> m_waiting;
    QHash<QString, quint64> m_lastSuccess;
    QTimer m_timer;
};
