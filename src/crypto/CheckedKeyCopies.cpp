/*
 * Answers whether a wrapped key copy has been checked before, by digest. contains() and remember()
 * both call follow() first, so digests made under another private key are gone before the map is
 * read or written.
 */
#include "CheckedKeyCopies.h"

#include <QCryptographicHash>

namespace QuorvelCrypto {

bool CheckedKeyCopies::contains(const SharedRsaKey &sessionKey, const Place &place, const QByteArray &copy,
                                const QByteArray &heldKey)
{
    follow(sessionKey);
    if (!sessionKey || heldKey.isEmpty())
        return false;
    const auto found = m_digests.find(slotOf(place));
    return found != m_digests.end() && found->second == digest(copy, heldKey);
}

void CheckedKeyCopies::remember(const SharedRsaKey &sessionKey, const Place &place, const QByteArray &copy,
                                const QByteArray &heldKey)
{
    follow(sessionKey);
    if (!sessionKey || heldKey.isEmpty())
        return;
    // A later copy at the same place replaces the earlier digest.
    m_digests[slotOf(place)] = digest(copy, heldKey);
}

void CheckedKeyCopies::clear()
{
    m_digests.clear();
    m_sessionKey.reset();
}

void CheckedKeyCopies::follow(const SharedRsaKey &sessionKey)
{
    // An expired key locks to null, so a new key decoded at the same address
    // does not pass for the old one.
    if (m_sessionKey.lock() == sessionKey && !m_sessionKey.expired())
        return;
    m_digests.clear();
    m_sessionKey = sessionKey;
}

QByteArray CheckedKeyCopies::digest(const QByteArray &copy, const QByteArray &heldKey)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The length marks where the copy ends: "ab" with "c" hashes "2:abc", "a" with "bc" hashes
    // "1:abc".
    const QByteArray copyLength = QByteArray::number(copy.size()) + ':';
    hash.addData(copyLength);
    hash.addData(copy);
    hash.addData(heldKey);
    return hash.result();
}

} // namespace QuorvelCrypto
