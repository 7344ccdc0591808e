/*
 * Keeps one record per client session and rolls its one-time code forward at each accepted
 * opening. open() creates or advances the record, confirmCode() retires the code presented before,
 * and bind() ties a user to a record that exists.
 */
#include "SessionStore.h"

#include "PeerCrypto.h"

namespace TestSupport {

SessionStore::Opening SessionStore::open(const QString &session, const QString &code, const QString &nextCode)
{
    const auto it = m_sessions.find(session);
    if (it == m_sessions.end()) {
        Record record;
        record.expectedCode = nextCode;
        record.presentedCode = code;
        m_sessions.insert(session, record);
        return Opening::NewSession;
    }
    const bool expected = PeerCrypto::equalSecrets(code.toUtf8(), it->expectedCode.toUtf8());
    // With A presented last and B expected, A is accepted again while presentedCodeGood holds; B
    // is then replaced by nextCode and no longer fits.
    const bool presentedAgain
        = it->presentedCodeGood && PeerCrypto::equalSecrets(code.toUtf8(), it->presentedCode.toUtf8());
    if (!expected && !presentedAgain) {
        m_sessions.erase(it);
        return Opening::WrongCode;
    }
    it->presentedCode = code;
    it->presentedCodeGood = true;
    it->expectedCode = nextCode;
    return Opening::KnownSession;
}

void SessionStore::confirmCode(const QString &session, const QString &announcedCode)
{
    const auto it = m_sessions.find(session);
    if (it != m_sessions.end() && it->expectedCode == announcedCode)
        it->presentedCodeGood = false;
}

void SessionStore::bind(const QString &session, int userId)
{
    const auto it = m_sessions.find(session);
    if (it != m_sessions.end())
        it->userId = userId;
}

} // namespace TestSupport
