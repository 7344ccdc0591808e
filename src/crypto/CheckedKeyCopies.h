#pragma once

// The wrapped copies of held conversation keys that key answers carried and
// that, unwrapped once, gave the held key. The same copy unwrapped with the
// same private key gives the same key again, so when an answer carries it
// again its RSA operation (milliseconds) can be skipped; any other copy is
// still unwrapped and compared, so another key for a held version is still
// noticed. Only digests are kept, each over the copy's text and the held
// key, so that an entry no longer matches once the version holds another
// key; no key is kept. Everything is forgotten when the session's private
// key changes or goes. Memory only; one thread. Private to src/crypto.

#include "RsaKeyCache.h"

#include <QByteArray>

#include <map>
#include <memory>
#include <tuple>

namespace QuorvelCrypto {

class CheckedKeyCopies
{
public:
    // Where a copy belongs: the dialog with userId or the chat chatId (the
    // other one 0), and the key version.
    struct Place
    {
        int userId = 0;
        int chatId = 0;
        int version = 0;
    };

    // True when copy was remembered at place with heldKey under sessionKey.
    [[nodiscard]] bool contains(const SharedRsaKey &sessionKey, const Place &place, const QByteArray &copy,
                                const QByteArray &heldKey);
    // Remembers that copy, unwrapped with sessionKey, gave heldKey at place.
    void remember(const SharedRsaKey &sessionKey, const Place &place, const QByteArray &copy,
                  const QByteArray &heldKey);
    void clear();

private:
    using Slot = std::tuple<int, int, int>;
    // Forgets every copy when sessionKey is not the key they were unwrapped with.
    void follow(const SharedRsaKey &sessionKey);
    static QByteArray digest(const QByteArray &copy, const QByteArray &heldKey);
    static Slot slotOf(const Place &place) { return {place.userId, place.chatId, place.version}; }

    std::weak_ptr<const RsaKey> m_sessionKey;
    std::map<Slot, QByteArray> m_digests;
};

} // namespace QuorvelCrypto
