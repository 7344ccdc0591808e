#pragma once

#include <QObject>
#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

class QTimer;

// Lets one instance of the client run per user session. A second start leaves
// a mark in a one-byte shared segment and ends; the first instance polls the
// mark and answers with raiseAndShine(). A system semaphore serialises every
// access to the segment between processes.
class SingleApplicationGuard : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPollInterval = 1000;

    explicit SingleApplicationGuard(const QString &key, QObject *parent = nullptr);
    ~SingleApplicationGuard() override;

    // True when this process may run: it now owns the segment. False when
    // another instance runs; that instance has been asked to show itself.
    [[nodiscard]] bool tryToRun();
    // True when another instance holds the segment (and asks it to show itself).
    bool isAnotherRunning();
    void release();

    // Lower-case hexadecimal SHA-1 of the UTF-8 bytes of key followed by salt.
    static QString generateKeyHash(const QString &key, const QString &salt);

signals:
    void raiseAndShine();

public slots:
    void checkSharedMemory();

private:
    bool markOtherInstance();
    void detachLocked();

    const QString m_key;
    const QString m_memLockKey;
    const QString m_sharedMemKey;
    QSharedMemory m_sharedMem;
    QSystemSemaphore m_memLock;
    QTimer *m_timer = nullptr;
};
