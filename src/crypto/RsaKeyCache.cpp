#include "RsaKeyCache.h"

#include "VectorRegisters.h"

#include <QMutexLocker>

#include <algorithm>

namespace QuorvelCrypto {

RsaKeyCache &RsaKeyCache::instance()
{
    static RsaKeyCache cache;
    return cache;
}

RsaKeyCache::RsaKeyCache()
{
    // OpenSSL first: its clean-up at exit then runs after this cache is freed.
    OPENSSL_init_crypto(0, nullptr);
}

RsaKeyCache::~RsaKeyCache()
{
    clear();
}

SharedRsaKey RsaKeyCache::key(Half half, const QByteArray &text, SharedRsaKey (*decode)(const QByteArray &))
{
    const VectorRegistersWipe wipe(half == Half::Private);
    if (text.isEmpty())
        return nullptr;
    // OpenSSL wipes its digest state; QCryptographicHash would leave the
    // text's last block in freed memory.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int digestLength = 0;
    if (EVP_Digest(text.constData(), static_cast<size_t>(text.size()),
                   reinterpret_cast<unsigned char *>(digest.data()), &digestLength, EVP_sha256(), nullptr)
        != 1)
        return nullptr;
    digest.truncate(static_cast<int>(digestLength));
    {
        QMutexLocker lock(&m_mutex);
        const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) {
            return entry.half == half && entry.digest == digest;
        });
        if (found != m_entries.end()) {
            std::rotate(m_entries.begin(), found, found + 1);
            cleanse(digest);
            return m_entries.front().key;
        }
    }
    // Decoded without the lock: another thread's wrap need not wait for it.
    SharedRsaKey decoded = decode(text);
    if (!decoded) {
        cleanse(digest);
        return nullptr;
    }
    QMutexLocker lock(&m_mutex);
    const int bound = half == Half::Public ? kPublicKeys : kPrivateKeys;
    int held = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // The same text decoded meanwhile by another thread, or the least
        // recently used key of a full half, goes.
        const bool sameHalf = it->half == half;
        if (sameHalf && (it->digest == digest || ++held >= bound)) {
            cleanse(it->digest);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    m_entries.insert(m_entries.begin(), Entry {half, std::move(digest), decoded});
    return decoded;
}

void RsaKeyCache::clear()
{
    QMutexLocker lock(&m_mutex);
    for (Entry &entry : m_entries)
        cleanse(entry.digest);
    // Freeing the last reference clears the private numbers of a key.
    m_entries.clear();
}

int RsaKeyCache::size() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_entries.size());
}

} // namespace QuorvelCrypto
