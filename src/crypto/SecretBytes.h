#pragma once

// A buffer for key material that leaves no copy behind: it lives in
// OpenSSL's secure heap (locked in memory, left out of core dumps) when that
// has room, in the ordinary heap otherwise, and is wiped when it goes. It
// never grows or moves, so no stale copy of its bytes is left anywhere.
// Private to src/crypto.

#include <QByteArray>

#include <cstddef>

namespace QuorvelCrypto {

// Sets up OpenSSL's secure heap once for the process. Run early, on the
// thread that starts the crypto service, before any worker uses keys;
// SecretBytes also runs it before its first allocation.
void prepareSecureHeap();

class SecretBytes
{
public:
    SecretBytes() = default;
    // capacity bytes, zeroed; size() starts at capacity.
    explicit SecretBytes(std::size_t capacity);
    ~SecretBytes();
    SecretBytes(SecretBytes &&other) noexcept;
    SecretBytes &operator=(SecretBytes &&other) noexcept;
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;

    // False when the allocation failed.
    [[nodiscard]] bool isValid() const { return m_data != nullptr || m_capacity == 0; }
    unsigned char *data() { return m_data; }
    const unsigned char *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // Shortens the bytes in use (the rest is wiped); never grows them.
    void truncate(std::size_t size);
    // The bytes as a QByteArray that does not copy them: valid while this
    // buffer lives and is not truncated.
    QByteArray view() const;

private:
    void release() noexcept;

    unsigned char *m_data = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    bool m_secure = false;
};

} // namespace QuorvelCrypto
