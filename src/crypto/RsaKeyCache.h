#pragma once

// Decoded RSA keys, so that wrapping a group key does not parse the same PEM
// text again on every call. Private to src/crypto.
//
// A key is found by the SHA-256 of its whole PEM text: a text that differs in
// any byte is decoded anew, and no copy of the text is kept. Each half holds
// a bounded number of keys and drops the one used least recently; the
// private half is meant for the session's own key only. clear() frees every
// key (OpenSSL clears the private numbers as it frees them). Safe on any
// thread; a key handed out stays valid after clear() until its holder drops it.

#include "OsslHandles.h"

#include <QByteArray>
#include <QMutex>

#include <memory>
#include <vector>

namespace QuorvelCrypto {

// A decoded key and its RSA-OAEP context, set up once (encrypting for a
// public key, decrypting for a private one) and copied for each use.
struct RsaKey
{
    PKey key;
    PKeyCtx oaep;
};
using SharedRsaKey = std::shared_ptr<const RsaKey>;

class RsaKeyCache
{
public:
    enum class Half { Public, Private };

    static constexpr int kPublicKeys = 64;
    static constexpr int kPrivateKeys = 1;

    static RsaKeyCache &instance();

    // The key decoded from text, decoding it with decode on a miss; null
    // when decode gives none (which is not remembered).
    SharedRsaKey key(Half half, const QByteArray &text, SharedRsaKey (*decode)(const QByteArray &));
    void clear();
    [[nodiscard]] int size() const;

    RsaKeyCache();
    ~RsaKeyCache();
    RsaKeyCache(const RsaKeyCache &) = delete;
    RsaKeyCache &operator=(const RsaKeyCache &) = delete;

private:
    struct Entry
    {
        Half half;
        QByteArray digest;
        SharedRsaKey key;
    };

    // Most recently used first.
    std::vector<Entry> m_entries;
    mutable QMutex m_mutex;
};

} // namespace QuorvelCrypto
