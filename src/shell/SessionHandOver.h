#pragma once

#include <QByteArray>
#include <QString>

// The open session of a run that starts the newly installed version of the
// program in its own place (exec), handed to that new run so that it comes
// back signed in: the server, the account, the password's hash 1 that
// opens the account's private key, and the login the password is stretched
// for when the session signed in with its stretch (the lock page of the new
// run needs it). The server keeps the session itself,
// locked, as after any restart; the new run resumes it as a reconnection
// does, without the password. It travels through a pipe whose reading end
// only this process holds across exec: never a file, never an argument, and
// the environment names only the pipe. Read once; wiped after use.
class SessionHandOver
{
public:
    // The environment variable naming the pipe's descriptor.
    static const char kVariable[];

    SessionHandOver() = default;
    SessionHandOver(QString server, int userId, QByteArray passwordHash1, QString stretchLogin = QString());
    SessionHandOver(const SessionHandOver &) = delete;
    SessionHandOver &operator=(const SessionHandOver &) = delete;
    SessionHandOver(SessionHandOver &&other) noexcept;
    SessionHandOver &operator=(SessionHandOver &&other) noexcept;
    ~SessionHandOver();

    bool isValid() const { return !m_server.isEmpty() && m_userId > 0 && !m_passwordHash1.isEmpty(); }
    QString server() const { return m_server; }
    int userId() const { return m_userId; }
    const QByteArray &passwordHash1() const { return m_passwordHash1; }
    QString stretchLogin() const { return m_stretchLogin; }
    // Forgets all of it, the hash's bytes overwritten.
    void wipe();

    // Writes it into a new pipe and names that pipe in the environment, its
    // reading end kept open across the next exec (and only that end).
    // False, with nothing left behind, when it could not.
    [[nodiscard]] bool passOnExec() const;
    // Takes the hand-over this run was started with, once: the variable is
    // removed and the pipe read (bounded, never waiting) and closed. Invalid
    // when there is none or it cannot be read whole.
    static SessionHandOver takeFromEnvironment();

private:
    QString m_server;
    int m_userId = 0;
    QByteArray m_passwordHash1;
    QString m_stretchLogin;
};
