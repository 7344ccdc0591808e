/*
 * Does the cryptography of the test peers with OpenSSL and zlib: password hashes, encrypted blobs,
 * RSA-wrapped keys, key pairs and random bytes. Hash1 feeds Hash2 and has the length of an AES key
 * here, so it can serve as the key of a blob. Blobs carry a checksum that decryptBlob uses to
 * recognise a wrong key, while wrapKey and unwrapKey move a short key between holders of an RSA
 * pair. Failures come back as empty results, so callers have to test for empty before using one.
 */
#include "PeerCrypto.h"

#include "support_logging.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <zlib.h>

#include <memory>

namespace TestSupport {

namespace {

// The free function is a template argument, so the deleter holds no state. unique_ptr skips it for
// null pointers.
template<auto Free> struct OsslFree
{
    template<class T> void operator()(T *p) const noexcept { Free(p); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, OsslFree<&EVP_CIPHER_CTX_free>>;
using PKey = std::unique_ptr<EVP_PKEY, OsslFree<&EVP_PKEY_free>>;
using PKeyCtx = std::unique_ptr<EVP_PKEY_CTX, OsslFree<&EVP_PKEY_CTX_free>>;
using EncoderCtx = std::unique_ptr<OSSL_ENCODER_CTX, OsslFree<&OSSL_ENCODER_CTX_free>>;
using DecoderCtx = std::unique_ptr<OSSL_DECODER_CTX, OsslFree<&OSSL_DECODER_CTX_free>>;

// Part of every Hash1 and, through it, of every Hash2: a changed value would no longer match
// stored password hashes or open blobs encrypted under Hash1.
const QByteArray kSalt = QByteArrayLiteral("vrn52ht8gzuebw1kxo");
constexpr int kBlock = 16;
constexpr int kKeySize = 32;

// ERR_get_error removes the entry it returns, so the loop empties the queue and a later failure
// does not log these errors again.
void logOpenSslErrors(const char *what)
{
    while (const unsigned long code = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        qCWarning(lcTestServer) << what << text;
    }
}

QByteArray digest(const EVP_MD *md, const QByteArray &data)
{
    QByteArray out(EVP_MD_get_size(md), '\0');
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char *>(out.data()),
                   &length, md, nullptr)
        != 1) {
        logOpenSslErrors("digest");
        return {};
    }
    return out;
}

// Writes the checksum with its lowest byte first: 0x12345678 becomes 78 56 34 12. encryptBlob and
// decryptBlob both depend on this order.
QByteArray crc32Bytes(const QByteArray &data)
{
    const uLong crc
        = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((crc >> (8 * i)) & 0xFF);
    return out;
}

QByteArray aesEcb(const QByteArray &input, const QByteArray &key, bool encrypt)
{
    // OpenSSL reads 32 key bytes without knowing the array's length, so a shorter key must stop
    // here; of a longer one only the first 32 count. With padding switched off below, the input
    // has to be whole blocks.
    if (key.size() < kKeySize || input.size() % kBlock != 0)
        return {};
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx
        || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr,
                             reinterpret_cast<const unsigned char *>(key.constData()), nullptr,
                             encrypt ? 1 : 0)
            != 1
        || EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
        logOpenSslErrors("aes init");
        return {};
    }
    // The spare block leaves the room OpenSSL may ask for beyond the input length; the final
    // resize cuts the array to what was written.
    QByteArray out(input.size() + kBlock, '\0');
    int written = 0;
    int tail = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                         reinterpret_cast<const unsigned char *>(input.constData()), input.size())
            != 1
        || EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + written, &tail)
            != 1) {
        logOpenSslErrors("aes");
        return {};
    }
    out.resize(written + tail);
    return out;
}

// The selection tells whether a public key or a full pair is wanted. Text that does not decode
// gives null and its errors are cleared, not logged, so they cannot appear under a later failure.
PKey readKey(const QByteArray &pem, int selection)
{
    EVP_PKEY *raw = nullptr;
    DecoderCtx ctx(OSSL_DECODER_CTX_new_for_pkey(&raw, "PEM", nullptr, "RSA", selection, nullptr, nullptr));
    if (!ctx)
        return nullptr;
    const auto *data = reinterpret_cast<const unsigned char *>(pem.constData());
    size_t length = size_t(pem.size());
    if (OSSL_DECODER_from_data(ctx.get(), &data, &length) != 1) {
        ERR_clear_error();
        return nullptr;
    }
    return PKey(raw);
}

QByteArray writeKey(EVP_PKEY *key, int selection)
{
    EncoderCtx ctx(OSSL_ENCODER_CTX_new_for_pkey(key, selection, "PEM", "type-specific", nullptr));
    unsigned char *data = nullptr;
    size_t length = 0;
    if (!ctx || OSSL_ENCODER_to_data(ctx.get(), &data, &length) != 1) {
        logOpenSslErrors("key encoding");
        return {};
    }
    // The encoder allocated the buffer, so it is copied and then freed here. It is wiped as well,
    // since it may hold a private key.
    QByteArray out(reinterpret_cast<const char *>(data), int(length));
    OPENSSL_clear_free(data, length);
    return out;
}

} // namespace

QByteArray PeerCrypto::hash1(const QByteArray &password)
{
    return digest(EVP_sha256(), password + kSalt);
}

// Appends the 32 raw bytes of Hash1, not their hexadecimal text; the result has 64 bytes.
QByteArray PeerCrypto::hash2(const QByteArray &password)
{
    return digest(EVP_sha512(), password + hash1(password));
}

// The password is encoded with the local 8-bit encoding, so whoever compares hashes of non-ASCII
// passwords must use the same one. The result is 128 lower-case hexadecimal digits.
QString PeerCrypto::passwordText(const QString &password)
{
    return QString::fromLatin1(hash2(password.toLocal8Bit()).toHex());
}

QByteArray PeerCrypto::encryptBlob(const QByteArray &data, const QByteArray &key)
{
    QByteArray frame = crc32Bytes(data) + data;
    // Between 1 and 16 bytes, each holding the count. Ten data bytes make a frame of 14, so 2 are
    // added and the blob has 2 + 16 = 18 bytes. Twelve make exactly 16, and a whole block of
    // padding follows, so the last byte is a count in every case.
    const int padding = kBlock - frame.size() % kBlock;
    frame.append(padding, char(padding));
    const QByteArray cipher = aesEcb(frame, key, true);
    // Wipes the plain text before the check below, so that it also happens when encryption failed.
    OPENSSL_cleanse(frame.data(), size_t(frame.size()));
    if (cipher.isEmpty())
        return {};
    return QByteArray(2, '\0') + cipher;
}

// Undoes encryptBlob: two zero bytes, then the encrypted checksum, data and padding. A blob made
// from empty data also gives an empty result, the same as a failure.
QByteArray PeerCrypto::decryptBlob(const QByteArray &blob, const QByteArray &key)
{
    if (blob.size() <= 6 || blob.at(0) != 0 || blob.at(1) != 0)
        return {};
    QByteArray frame = aesEcb(blob.mid(2), key, false);
    if (frame.isEmpty())
        return {};
    const int padding = static_cast<unsigned char>(frame.back());
    // The upper limit keeps the 4 checksum bytes in the frame: in a frame of 16 a count of 12
    // passes with no data left, while 13 is refused.
    if (padding < 1 || padding > kBlock || padding > frame.size() - 4)
        return {};
    frame.chop(padding);
    const QByteArray payload = frame.mid(4);
    if (crc32Bytes(payload) != frame.left(4))
        return {};
    return payload;
}

// Encrypts in two calls, the first only asking for the output size. OAEP limits the input: a
// 2048-bit key takes at most 214 bytes, enough for a 32-byte key. It is also randomised, so
// wrapping the same key twice gives different text.
QByteArray PeerCrypto::wrapKey(const QByteArray &key, const QByteArray &publicPem)
{
    const PKey pkey = readKey(publicPem, OSSL_KEYMGMT_SELECT_PUBLIC_KEY);
    if (!pkey)
        return {};
    PKeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
    size_t length = 0;
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1
        || EVP_PKEY_encrypt(ctx.get(), nullptr, &length,
                            reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()))
            != 1) {
        logOpenSslErrors("wrap");
        return {};
    }
    QByteArray out(int(length), '\0');
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &length,
                         reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()))
        != 1) {
        logOpenSslErrors("wrap");
        return {};
    }
    out.resize(int(length));
    return out.toBase64();
}

QByteArray PeerCrypto::unwrapKey(const QByteArray &wrapped, const QByteArray &privatePem)
{
    const PKey pkey = readKey(privatePem, OSSL_KEYMGMT_SELECT_KEYPAIR);
    if (!pkey)
        return {};
    const QByteArray cipher = QByteArray::fromBase64(wrapped);
    PKeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
    size_t length = 0;
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1
        || EVP_PKEY_decrypt(ctx.get(), nullptr, &length,
                            reinterpret_cast<const unsigned char *>(cipher.constData()),
                            size_t(cipher.size()))
            != 1) {
        // A key that does not fit or damaged text ends in an empty result without a log entry;
        // clearing the queue keeps the errors out of later messages.
        ERR_clear_error();
        return {};
    }
    QByteArray out(int(length), '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &length,
                         reinterpret_cast<const unsigned char *>(cipher.constData()), size_t(cipher.size()))
        != 1) {
        ERR_clear_error();
        return {};
    }
    // The first call gave only an upper bound, such as 256 for a 2048-bit key; now length is the
    // real size, such as 32.
    out.resize(int(length));
    return out;
}

PeerCrypto::KeyPair PeerCrypto::generateKeyPair(int bits)
{
    PKeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1
        || EVP_PKEY_generate(ctx.get(), &raw) != 1) {
        logOpenSslErrors("key generation");
        return {};
    }
    // Takes ownership of the generated key, so it is freed on both returns below.
    const PKey key(raw);
    KeyPair pair {writeKey(key.get(), OSSL_KEYMGMT_SELECT_PUBLIC_KEY),
                  writeKey(key.get(), OSSL_KEYMGMT_SELECT_KEYPAIR)};
    if (pair.publicPem.isEmpty() || pair.privatePem.isEmpty())
        return {};
    return pair;
}

// Writes both halves anew from the private key, so their PEM form matches that of generateKeyPair
// whatever form was read.
PeerCrypto::KeyPair PeerCrypto::keyPairOf(const QByteArray &privatePem)
{
    const PKey key = readKey(privatePem, OSSL_KEYMGMT_SELECT_KEYPAIR);
    if (!key)
        return {};
    KeyPair pair {writeKey(key.get(), OSSL_KEYMGMT_SELECT_PUBLIC_KEY),
                  writeKey(key.get(), OSSL_KEYMGMT_SELECT_KEYPAIR)};
    if (pair.publicPem.isEmpty() || pair.privatePem.isEmpty())
        return {};
    return pair;
}

QByteArray PeerCrypto::randomBytes(int count)
{
    QByteArray out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1) {
        logOpenSslErrors("random");
        return {};
    }
    return out;
}

bool PeerCrypto::equalSecrets(const QByteArray &a, const QByteArray &b)
{
    // The sizes are compared first because CRYPTO_memcmp reads the same length from both arrays;
    // its running time does not depend on where they differ. Two empty arrays are equal, so rule
    // out a failed, empty hash before calling this.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace TestSupport
