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
    // expects nextCode from the following connection. A wrong code forgets
    // the session: it can never be used again.
    Opening open(const QString &session, const QString &code, const QString &nextCode);

    bool contains(const QString &session) const { return m_sessions.contains(session); }
    int userOf(const QString &session) const { return m_sessions.value(session).userId; }
    QString expectedCode(const QString &session) const { return m_sessions.value(session).expectedCode; }
    void bind(const QString &session, int userId);
    void forget(const QString &session) { m_sessions.remove(session); }

private:
    struct Record
    {
        QString expectedCode;
        int userId = 0;
    };
    QHash<QString, Record> m_sessions;
};

} // namespace TestSupport
