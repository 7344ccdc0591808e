#include "SessionStore.h"

#include "PeerCrypto.h"

namespace TestSupport {

SessionStore::Opening SessionStore::open(const QString &session, const QString &code, const QString &nextCode)
{
    const auto it = m_sessions.find(session);
    if (it == m_sessions.end()) {
        m_sessions.insert(session, Record {nextCode, 0});
        return Opening::NewSession;
    }
    if (!PeerCrypto::equalSecrets(code.toUtf8(), it->expectedCode.toUtf8())) {
        m_sessions.erase(it);
        return Opening::WrongCode;
    }
    it->expectedCode = nextCode;
    return Opening::KnownSession;
}

void SessionStore::bind(const QString &session, int userId)
{
    const auto it = m_sessions.find(session);
    if (it != m_sessions.end())
        it->userId = userId;
}

} // namespace TestSupport
