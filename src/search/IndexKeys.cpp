// The terms' HMAC-SHA-256 goes through the digest's own functions (SHA256_*,
// deprecated in OpenSSL 3 in favour of EVP) from states taken once per key:
// through EVP_MAC each term cost two context copies with their allocations
// and the provider's dispatch, more than the hashing itself.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "IndexKeys.h"

#include "search_logging.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>

namespace {

// Turns an OpenSSL free function into a stateless deleter, so the pointers below release their
// objects on every return path.
template<auto Free> struct OsslFree
{
    template<class T> void operator()(T *p) const noexcept { Free(p); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, OsslFree<&EVP_CIPHER_CTX_free>>;
using Kdf = std::unique_ptr<EVP_KDF, OsslFree<&EVP_KDF_free>>;
using KdfCtx = std::unique_ptr<EVP_KDF_CTX, OsslFree<&EVP_KDF_CTX_free>>;

constexpr int kTagSize = 16;

// Empties OpenSSL's error queue of this thread while reporting it; entries left behind would turn
// up in the report of a later, unrelated failure.
void logErrors(const char *what)
{
    QString text;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += QString::fromLatin1(buffer) + QLatin1Char(' ');
    }
    qCWarning(lcSearch) << "IndexKeys:" << what << "failed" << text;
}

// Derives one value from the master key; a different info string gives an unrelated value from the
// same master. The parameters only point at the digest name, key and info, so these must live
// until EVP_KDF_derive() returns. A failed fetch leaves ctx null and ends in false.
bool hkdf(const QByteArray &master, const char *info, unsigned char *out, size_t size)
{
    Kdf kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    KdfCtx ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!ctx)
        return false;
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char *>(master.constData()),
                                          size_t(master.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(info), strlen(info)),
        OSSL_PARAM_construct_end(),
    };
    return EVP_KDF_derive(ctx.get(), out, size, params) == 1;
}

// Writes kTokenSize characters and no terminator. The first character takes shift 59, the top five
// bits, so a value with only its highest bit set starts with q (16). The size may not exceed 12,
// as a thirteenth character would need a shift of 64 - 65; bits past the last character are
// dropped.
void base32(quint64 value, char *out)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
    // Characters of 5 bits, the value's highest first.
    for (int i = 0; i < IndexKeys::kTokenSize; ++i)
        out[i] = kAlphabet[unsigned(value >> (64 - 5 * (i + 1))) & 31u];
}

} // namespace

// The prepared OpenSSL states, built by derive() and dropped by wipe(). Hash states are copied for
// each term, while the cipher contexts are used in place and keep their key between calls, so
// calls that use the same cipher context must not overlap.
struct IndexKeys::Contexts
{
    // HMAC-SHA-256 under the term key: the digest's state after the key's
    // inner block and after its outer block.
    SHA256_CTX termInner {};
    SHA256_CTX termOuter {};
    CipherCtx idCipher;
    CipherCtx sealer;
    CipherCtx opener;

    // The hash states are plain structs that stem from the term key, so they are overwritten by
    // hand; the cipher contexts are cleared by their own free function.
    ~Contexts()
    {
        OPENSSL_cleanse(&termInner, sizeof termInner);
        OPENSSL_cleanse(&termOuter, sizeof termOuter);
    }

    // Fills the 32-byte key with zeros to the 64-byte block and mixes in HMAC's two pad constants.
    // Each state then has taken in exactly one block, which is the point where termValue() picks
    // it up.
    bool keyTerms(const std::array<unsigned char, 32> &key)
    {
        unsigned char inner[SHA256_CBLOCK];
        unsigned char outer[SHA256_CBLOCK];
        for (size_t i = 0; i < sizeof inner; ++i) {
            const unsigned char byte = i < key.size() ? key[i] : 0;
            inner[i] = byte ^ 0x36;
            outer[i] = byte ^ 0x5c;
        }
        const bool made = SHA256_Init(&termInner) == 1 && SHA256_Update(&termInner, inner, sizeof inner) == 1
            && SHA256_Init(&termOuter) == 1 && SHA256_Update(&termOuter, outer, sizeof outer) == 1;
        // Either pad gives the key back when XORed with its constant, so both are overwritten
        // whether or not the hashing succeeded.
        OPENSSL_cleanse(inner, sizeof inner);
        OPENSSL_cleanse(outer, sizeof outer);
        return made;
    }

    // The first 64 bits of HMAC-SHA-256(term key, first ‖ second).
    quint64 termValue(const unsigned char *first, size_t firstSize, const unsigned char *second,
                      size_t secondSize) const
    {
        // Works on a copy, which leaves termInner ready for the next term.
        SHA256_CTX ctx = termInner;
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256_Update(&ctx, first, firstSize);
        if (secondSize > 0)
            SHA256_Update(&ctx, second, secondSize);
        SHA256_Final(digest, &ctx);
        // The outer hash runs over the inner digest, starting from the state that already holds
        // the outer pad.
        ctx = termOuter;
        SHA256_Update(&ctx, digest, sizeof digest);
        SHA256_Final(digest, &ctx);
        OPENSSL_cleanse(&ctx, sizeof ctx);
        quint64 value = 0;
        // The first digest byte ends up highest: 01 02 03 and so on give 0x010203...
        for (int i = 0; i < 8; ++i)
            value = (value << 8) | digest[i];
        return value;
    }
};

IndexKeys::IndexKeys() = default;

IndexKeys::~IndexKeys()
{
    wipe();
}

// On failure the result is empty, which derive() refuses for its size.
QByteArray IndexKeys::randomMasterKey()
{
    QByteArray key(kMasterKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kMasterKeySize) != 1) {
        logErrors("RAND_bytes");
        return {};
    }
    return key;
}

// Brings the object back to the state before derive(): the other methods that need a key answer 0,
// empty or nothing until it succeeds again. Setting the nonce count to 0 makes the next seal()
// draw new ones.
void IndexKeys::wipe()
{
    m_contexts.reset();
    OPENSSL_cleanse(m_boxKey.data(), m_boxKey.size());
    OPENSSL_cleanse(m_termKey.data(), m_termKey.size());
    OPENSSL_cleanse(m_idKey.data(), m_idKey.size());
    OPENSSL_cleanse(m_check.data(), m_check.size());
    m_noncesLeft = 0;
    m_ready = false;
}

// The old keys go first, so a failed call leaves the object unready instead of working on with the
// previous master key.
bool IndexKeys::derive(const QByteArray &masterKey)
{
    wipe();
    if (masterKey.size() != kMasterKeySize)
        return false;
    // The info strings keep the four values apart and are part of the index format: with another
    // string, boxes and terms made earlier no longer match.
    if (!hkdf(masterKey, "quorvel search: message boxes", m_boxKey.data(), m_boxKey.size())
        || !hkdf(masterKey, "quorvel search: terms", m_termKey.data(), m_termKey.size())
        || !hkdf(masterKey, "quorvel search: message ids", m_idKey.data(), m_idKey.size())
        || !hkdf(masterKey, "quorvel search: check", m_check.data(), m_check.size())) {
        logErrors("HKDF");
        wipe();
        return false;
    }
    auto contexts = std::make_unique<Contexts>();
    contexts->idCipher.reset(EVP_CIPHER_CTX_new());
    contexts->sealer.reset(EVP_CIPHER_CTX_new());
    contexts->opener.reset(EVP_CIPHER_CTX_new());
    // The null tests stand first because the calls after them use the contexts. The GCM contexts
    // get only their key here, and seal() and open() add the nonce per box. Without padding the
    // ECB context maps 16 bytes to 16, so permuteId() needs no final call.
    const bool made = contexts->idCipher && contexts->sealer && contexts->opener
        && contexts->keyTerms(m_termKey)
        && EVP_EncryptInit_ex(contexts->idCipher.get(), EVP_aes_256_ecb(), nullptr, m_idKey.data(), nullptr)
            == 1
        && EVP_CIPHER_CTX_set_padding(contexts->idCipher.get(), 0) == 1
        && EVP_EncryptInit_ex(contexts->sealer.get(), EVP_aes_256_gcm(), nullptr, m_boxKey.data(), nullptr)
            == 1
        && EVP_DecryptInit_ex(contexts->opener.get(), EVP_aes_256_gcm(), nullptr, m_boxKey.data(), nullptr)
            == 1;
    if (!made) {
        logErrors("setting up the keys");
        wipe();
        return false;
    }
    // Taken over only once every step has worked, so m_ready implies complete contexts.
    m_contexts = std::move(contexts);
    m_ready = true;
    return true;
}

QByteArray IndexKeys::checkValue() const
{
    if (!m_ready)
        return {};
    return QByteArray(reinterpret_cast<const char *>(m_check.data()), int(m_check.size()));
}

quint64 IndexKeys::tokenValue(WordTerms::Kind kind, const QString &text)
{
    if (!m_ready)
        return 0;
    const QByteArray utf8 = text.toUtf8();
    // The kind goes in front of the text, so the same word gives different values under different
    // kinds.
    const unsigned char prefix[2] = {static_cast<unsigned char>(kind), 0};
    return m_contexts->termValue(prefix, sizeof prefix,
                                 reinterpret_cast<const unsigned char *>(utf8.constData()),
                                 size_t(utf8.size()));
}

quint64 IndexKeys::pairValue(quint64 firstSide, quint64 secondSide)
{
    if (!m_ready)
        return 0;
    unsigned char input[18] = {static_cast<unsigned char>(WordTerms::Kind::Pair), 0};
    // Each side is written highest byte first into its own eight bytes, at 2 and at 10, which
    // makes the order count: swapping two different sides gives another input.
    for (int i = 0; i < 8; ++i) {
        input[2 + i] = static_cast<unsigned char>(firstSide >> (56 - 8 * i));
        input[10 + i] = static_cast<unsigned char>(secondSide >> (56 - 8 * i));
    }
    return m_contexts->termValue(input, sizeof input, nullptr, 0);
}

QByteArray IndexKeys::tokenText(quint64 value)
{
    QByteArray text(kTokenSize, '\0');
    base32(value, text.data());
    return text;
}

void IndexKeys::writeTokenText(quint64 value, char *out)
{
    base32(value, out);
}

// A Feistel network of four rounds over the two 16-bit halves. Each round can be undone whatever
// AES returns, so under one tag two different ids never get the same result. Without keys, or if
// AES fails, the answer is 0.
quint32 IndexKeys::permuteId(quint32 tag, quint32 id)
{
    if (!m_ready)
        return 0;
    quint16 left = quint16(id >> 16);
    quint16 right = quint16(id & 0xffff);
    for (unsigned char round = 0; round < 4; ++round) {
        // The block holds the tag, the round number and the right half, and the rest stays zero.
        // The round number makes the rounds differ even when the same half comes back.
        unsigned char block[16] = {};
        for (int i = 0; i < 4; ++i)
            block[i] = static_cast<unsigned char>(tag >> (8 * i));
        block[4] = round;
        block[5] = static_cast<unsigned char>(right >> 8);
        block[6] = static_cast<unsigned char>(right & 0xff);
        // EVP_EncryptUpdate() may write up to a block less one byte beyond its input, 31 bytes
        // here, so the buffer is larger than the 16 expected.
        unsigned char out[32];
        int outLength = 0;
        if (EVP_EncryptUpdate(m_contexts->idCipher.get(), out, &outLength, block, sizeof block) != 1
            || outLength != 16) {
            logErrors("AES");
            return 0;
        }
        // Two bytes of AES output alter the left half, then the halves change places. For id
        // 0x00010002 the first round mixes into 1 and passes 2 on as the new left.
        const quint16 mixed = quint16(left ^ ((quint16(out[0]) << 8) | out[1]));
        left = right;
        right = mixed;
    }
    return (quint32(left) << 16) | right;
}

// Hands out nonces from a batch, as one large random draw replaces many small ones. A failed draw
// leaves the count at 0, so the next call tries again.
bool IndexKeys::nextNonce(unsigned char *nonce)
{
    static_assert(sizeof m_nonces == size_t(kNonceSize) * kNoncesPerDraw);
    if (m_noncesLeft == 0) {
        if (RAND_bytes(m_nonces.data(), int(m_nonces.size())) != 1)
            return false;
        m_noncesLeft = kNoncesPerDraw;
    }
    // Counting down first gives the slot: with 3 left, slot 2 is used and 2 remain. No slot is
    // handed out twice, which matters because GCM breaks down when a nonce repeats under one key.
    --m_noncesLeft;
    memcpy(nonce, m_nonces.data() + size_t(m_noncesLeft) * kNonceSize, kNonceSize);
    return true;
}

// The box is nonce, ciphertext, tag. GCM keeps the length, so 100 bytes of text take kNonceSize +
// 100 + 16. The associated bytes are authenticated but not stored, and open() needs the same ones.
// An empty result means failure, since even an empty text gives a box with nonce and tag.
QByteArray IndexKeys::seal(const QByteArray &plain, const QByteArray &associated)
{
    if (!m_ready)
        return {};
    EVP_CIPHER_CTX *ctx = m_contexts->sealer.get();
    QByteArray box(kNonceSize + plain.size() + kTagSize, '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(box.data());
    int length = 0;
    int finalLength = 0;
    // The order is fixed by GCM: nonce, associated bytes, text, final call, and only then can the
    // tag be read. Null cipher and key keep those set in derive().
    if (!nextNonce(bytes) || EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, bytes) != 1
        || (!associated.isEmpty()
            && EVP_EncryptUpdate(ctx, nullptr, &length,
                                 reinterpret_cast<const unsigned char *>(associated.constData()),
                                 associated.size())
                != 1)
        || EVP_EncryptUpdate(ctx, bytes + kNonceSize, &length,
                             reinterpret_cast<const unsigned char *>(plain.constData()), plain.size())
            != 1
        || EVP_EncryptFinal_ex(ctx, bytes + kNonceSize + length, &finalLength) != 1
        || EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, bytes + kNonceSize + plain.size()) != 1) {
        logErrors("sealing");
        return {};
    }
    return box;
}

// Reverses seal(). An empty text is a valid result and differs from nothing, which stands for
// missing keys, a box too short for nonce and tag, or a failed check.
std::optional<QByteArray> IndexKeys::open(const QByteArray &box, const QByteArray &associated)
{
    if (!m_ready || box.size() < kNonceSize + kTagSize)
        return std::nullopt;
    EVP_CIPHER_CTX *ctx = m_contexts->opener.get();
    const auto *bytes = reinterpret_cast<const unsigned char *>(box.constData());
    const int plainSize = box.size() - kNonceSize - kTagSize;
    QByteArray plain(plainSize, '\0');
    int length = 0;
    int finalLength = 0;
    unsigned char tag[kTagSize];
    memcpy(tag, bytes + kNonceSize + plainSize, kTagSize);
    // The text is already decrypted before the final call compares the tag, so plain may be
    // returned only after that call succeeds.
    if (EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, bytes) != 1
        || (!associated.isEmpty()
            && EVP_DecryptUpdate(ctx, nullptr, &length,
                                 reinterpret_cast<const unsigned char *>(associated.constData()),
                                 associated.size())
                != 1)
        || EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &length,
                             bytes + kNonceSize, plainSize)
            != 1
        || EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1
        || EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(plain.data()) + length, &finalLength)
            != 1) {
        // A box that does not open is answered without a log entry; clearing the queue keeps its
        // errors out of the next logErrors().
        ERR_clear_error();
        return std::nullopt;
    }
    return plain;
}
