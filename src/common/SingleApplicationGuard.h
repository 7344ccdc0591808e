#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Lets one instance of the client run per user and settings location.
//
// Everything the guard makes is in a folder only its user can enter: the
// session's runtime folder ($XDG_RUNTIME_DIR) when it is one the user owns
// and nobody else may enter, else a folder of the user's own cache in the
// home (named per host, for a home shared between machines). Nothing is in
// the shared temporary folder, where another user could make it first.
//
// The instance holds an exclusive lock (flock) on a lock file there for as
// long as it runs; the system drops it when the process ends, however it
// ends, so a killed instance never blocks a later start. Beside it the
// instance listens on a local socket (owner only, and the peer's user is
// checked): a second start finds the lock taken, writes "raise" to the
// socket and ends, and the first answers with raiseAndShine(). The lock file
// and the socket are removed when the guard is released.
//
// Where no such folder can be had, the client runs without the guard (a
// warning is logged) rather than not at all.
class SingleApplicationGuard : public QObject
{
    Q_OBJECT

public:
    // The key of the client's own guard (before scopedKey). A function, so
    // that other static objects may be made from it.
    static QString clientKey() { return QStringLiteral("BlulkgcRszhj"); }

    explicit SingleApplicationGuard(const QString &key, QObject *parent = nullptr);
    ~SingleApplicationGuard() override;

    // True when this process may run: it now holds the lock. False when
    // another instance runs; that instance has been asked to show itself.
    [[nodiscard]] bool tryToRun();
    // True when another instance holds the lock (and asks it to show itself).
    bool isAnotherRunning();
    void release();

    // Lower-case hexadecimal SHA-1 of the UTF-8 bytes of key followed by salt.
    static QString generateKeyHash(const QString &key, const QString &salt);
    // The key for one person and one settings location: each person, and
    // each profile with its own settings, runs one instance.
    static QString scopedKey(const QString &key, const QString &settingsLocation);
    // The owner-only folder of the guard's files for this user and host, made
    // when missing; empty when none can be had safely.
    static QString privateFolder();

    // Where the lock file and the socket of this guard are (empty without a folder).
    QString lockPath() const { return m_lockPath; }
    QString socketPath() const { return m_socketPath; }

signals:
    void raiseAndShine();

private:
    // Takes the lock without waiting: 1 taken, 0 held by another process, -1 no lock possible.
    int takeLock();
    void listen();
    void askOwnerToShow() const;
    void readRequests();

    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
};
