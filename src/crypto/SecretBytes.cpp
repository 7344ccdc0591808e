/*
 * Hands out zeroed buffers from OpenSSL's secure heap, or from the ordinary heap when that one is
 * full or missing, and wipes them as they are freed. The constructor sets the heap up before it
 * allocates and notes in m_secure which heap answered, and release() picks the matching free by
 * that flag. Moves hand over the pointer and leave the source empty, so one object at a time owns
 * the bytes.
 */
#include "SecretBytes.h"

#include "crypto_logging.h"

#include <openssl/crypto.h>

#include <mutex>
#include <utility>

namespace QuorvelCrypto {

namespace {

// Room for a few RSA-4096 keys being decoded at once (text, DER and the
// numbers: about 10 KiB each) and the numbers OpenSSL keeps there. A power
// of two, as OpenSSL wants it; locked in memory, far below the usual limit.
constexpr std::size_t kSecureHeapSize = 256 * 1024;
constexpr std::size_t kSecureHeapMinimum = 16;

} // namespace

void prepareSecureHeap()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A second init would return 0 and log the warning although a heap exists.
        if (CRYPTO_secure_malloc_initialized())
            return;
        if (CRYPTO_secure_malloc_init(kSecureHeapSize, kSecureHeapMinimum) == 0)
            qCWarning(lcCrypto) << "no secure heap: key material is wiped after use, but may be swapped out";
    });
}

SecretBytes::SecretBytes(std::size_t capacity)
    : m_capacity(capacity)
{
    if (capacity == 0)
        return;
    prepareSecureHeap();
    m_data = static_cast<unsigned char *>(OPENSSL_secure_zalloc(capacity));
    // Without a secure heap OpenSSL serves this call from the ordinary one, so a non-null pointer
    // alone does not tell where it lies.
    m_secure = m_data != nullptr && CRYPTO_secure_allocated(m_data);
    if (!m_data)
        m_data = static_cast<unsigned char *>(OPENSSL_zalloc(capacity));
    // After a failed allocation the capacity stays non-zero, which is how isValid() tells failure
    // from an empty buffer.
    m_size = m_data ? capacity : 0;
}

SecretBytes::~SecretBytes()
{
    release();
}

SecretBytes::SecretBytes(SecretBytes &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_capacity(std::exchange(other.m_capacity, 0))
    , m_size(std::exchange(other.m_size, 0))
    , m_secure(std::exchange(other.m_secure, false))
{
}

SecretBytes &SecretBytes::operator=(SecretBytes &&other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_size = std::exchange(other.m_size, 0);
        m_secure = std::exchange(other.m_secure, false);
    }
    return *this;
}

void SecretBytes::truncate(std::size_t size)
{
    if (size >= m_size)
        return;
    // The capacity stays as it was: 100 bytes cut to 60 wipe bytes 60 to 99 here, and release()
    // still covers all 100.
    OPENSSL_cleanse(m_data + size, m_size - size);
    m_size = size;
}

QByteArray SecretBytes::view() const
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(m_data), static_cast<int>(m_size));
}

void SecretBytes::release() noexcept
{
    if (!m_data)
        return;
    if (m_secure)
        OPENSSL_secure_clear_free(m_data, m_capacity);
    else
        OPENSSL_clear_free(m_data, m_capacity);
    m_data = nullptr;
    m_capacity = 0;
    m_size = 0;
}

} // namespace QuorvelCrypto
