#pragma once

#include <QByteArray>
#include <QObject>
#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

class QTimer;

// Lets one instance of the client run per user and settings location. A second start leaves
// a mark in the first byte of a shared segment and ends; the first instance polls the
// mark and answers with raiseAndShine(). A system semaphore serialises every
// access to the segment between processes. A segment no process holds any
// more (its owner was killed) is removed before every look, so only a live
// instance ever ends a start.
//
// The system names a segment by a number made from a few bits of a file's
// identity, so the segment of an unrelated program can carry the guard's
// name. The segment therefore also holds a tag made from the key: one
// without it is no instance of ours.
class SingleApplicationGuard : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPollInterval = 1000;
    // The key of the client's own guard (before scopedKey). A function, so
    // that other static objects may be made from it.
    static QString clientKey() { return QStringLiteral("BlulkgcRszhj"); }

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
    // The key for one person and one settings location. The system objects
    // of the guard live in a folder every user shares (Linux), so the key
    // carries the user id and a hash of the settings file's path: each
    // person, and each profile with its own settings, runs one instance.
    static QString scopedKey(const QString &key, const QString &settingsLocation);

signals:
    void raiseAndShine();

public slots:
    void checkSharedMemory();

private:
    static constexpr int kTagSize = 20;
    static constexpr int kCreateAttempts = 2;

    bool markOtherInstance();
    bool holdsOwnTag();
    void removeStaleLocked();
    void detachLocked();

    const QString m_key;
    const QByteArray m_ownerTag;
    const QString m_memLockKey;
    const QString m_sharedMemKey;
    QSharedMemory m_sharedMem;
    QSystemSemaphore m_memLock;
    QTimer *m_timer = nullptr;
};
