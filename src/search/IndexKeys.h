#pragma once

#include "WordTerms.h"

#include <QByteArray>

#include <array>
#include <memory>
#include <optional>

// The keys of one index, all derived (HKDF-SHA-256) from its random 32-byte
// master key: the cipher of the stored messages (AES-256-GCM), the key of the
// terms (HMAC-SHA-256), the key that hides message ids (a keyed permutation)
// and a check value that tells whether a master key is this index's. Every
// key buffer is wiped when the keys go or are wiped. One object per thread.
class IndexKeys
{
public:
    static constexpr int kMasterKeySize = 32;
    // Characters of a keyed term as the index holds it: the value's first
    // 40 bits in base32 (shorter terms cost FTS5 less to write and merge; a
    // value that shares them with another only adds candidates, which the
    // check on the texts removes).
    static constexpr int kTokenSize = 8;

    IndexKeys();
    ~IndexKeys();
    IndexKeys(const IndexKeys &) = delete;
    IndexKeys &operator=(const IndexKeys &) = delete;

    // A new master key from the system's random generator; empty on failure.
    static QByteArray randomMasterKey();

    // Derives every key; false (and nothing usable) when masterKey is not
    // kMasterKeySize bytes or OpenSSL fails.
    [[nodiscard]] bool derive(const QByteArray &masterKey);
    void wipe();
    bool isReady() const { return m_ready; }

    // 16 bytes that only this master key gives.
    QByteArray checkValue() const;

    // The keyed form of a term, kTokenSize lower-case base32 characters.
    QByteArray token(WordTerms::Kind kind, const QString &text) { return tokenText(tokenValue(kind, text)); }
    // The term's value, 64 bits (0 when the keys are not ready), and its text.
    quint64 tokenValue(WordTerms::Kind kind, const QString &text);
    static QByteArray tokenText(quint64 value);
    // The keyed term of two neighbouring words, from the values of their sides.
    quint64 pairValue(quint64 firstSide, quint64 secondSide);
    // The same text written to out, kTokenSize characters.
    static void writeTokenText(quint64 value, char *out);

    // A permutation of the 32-bit ids, a different one for each tag.
    quint32 permuteId(quint32 tag, quint32 id);

    // nonce ‖ ciphertext ‖ tag; associated is bound to it but not stored.
    QByteArray seal(const QByteArray &plain, const QByteArray &associated);
    // The plain bytes; nothing when the box was changed or is not ours.
    std::optional<QByteArray> open(const QByteArray &box, const QByteArray &associated);

private:
    struct Contexts;
    // Nonces are drawn from the random generator many at a time: one call
    // per message cost more than its encryption.
    static constexpr int kNonceSize = 12;
    static constexpr int kNoncesPerDraw = 64;
    bool nextNonce(unsigned char *nonce);

    bool m_ready = false;
    std::array<unsigned char, 32> m_boxKey {};
    std::array<unsigned char, 32> m_termKey {};
    std::array<unsigned char, 32> m_idKey {};
    std::array<unsigned char, 16> m_check {};
    std::unique_ptr<Contexts> m_contexts;
    std::array<unsigned char, kNonceSize * kNoncesPerDraw> m_nonces {};
    int m_noncesLeft = 0;
};
