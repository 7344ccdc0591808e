#pragma once

#include <QHash>
#include <QString>

namespace TestSupport {

// Client sessions by session id: the one-time code the next connection must
// present and the user the session is signed in as (0: none).
class SessionStore
{
public:
    enum class Opening { NewSession, KnownSession, WrongCode };

    // Checks the presented code against the expected one and, when it fits,
    // expects nextCode from the following connection. A client stores the
    // code it announced only once the upgrade's answer reached it: until it
    // shows it has (presenting that code, or sending anything on the
    // connection that announced it) the code it presented stays good, so an
    // answer lost with the link does not end the session. Any other code
    // forgets the session: it can never be used again.
    Opening open(const QString &session, const QString &code, const QString &nextCode);
    // The client sent something on a connection that announced
    // announcedCode: when that is the code expected next, the client holds
    // it and the code it presented before is spent.
    void confirmCode(const QString &session, const QString &announcedCode);

    bool contains(const QString &session) const { return m_sessions.contains(session); }
    int userOf(const QString &session) const { return m_sessions.value(session).userId; }
    QString expectedCode(const QString &session) const { return m_sessions.value(session).expectedCode; }
    void bind(const QString &session, int userId);
    void forget(const QString &session) { m_sessions.remove(session); }

private:
    struct Record
    {
        QString expectedCode;
        QString presentedCode; // presented last (empty: the session's first connection)
        bool presentedCodeGood = true; // until the client shows it holds expectedCode
        int userId = 0;
    };
    QHash<QString, Record> m_sessions;
};

} // namespace TestSupport
