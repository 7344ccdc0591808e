/*
 * Checks detached signatures with OpenSSL against one public key. The constructor parses the PEM
 * text and keeps the key only if its type and size are accepted; otherwise m_key stays null and
 * verify() answers false. A verify() call sets up its own digest context, so only the key is
 * shared between checks.
 */
#include "UpdateSignature.h"

#include "installer_logging.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// The free function is a template argument, so the deleter needs no state and the aliases below
// release their object on whichever path a function returns.
template<auto Free> struct UpdateOsslFree
{
    template<class T> void operator()(T *p) const noexcept { Free(p); }
};
using UpdatePKey = std::unique_ptr<EVP_PKEY, UpdateOsslFree<&EVP_PKEY_free>>;
using UpdateMdCtx = std::unique_ptr<EVP_MD_CTX, UpdateOsslFree<&EVP_MD_CTX_free>>;
using UpdateBio = std::unique_ptr<BIO, UpdateOsslFree<&BIO_free_all>>;

constexpr int kMinimumRsaBits = 2048;

QString opensslErrors()
{
    QString text;
    // ERR_get_error() takes the oldest entry off this thread's queue and gives 0 once it is empty,
    // so the queue is drained here.
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += (text.isEmpty() ? QString() : QStringLiteral("; ")) + QString::fromLatin1(buffer);
    }
    return text;
}

} // namespace

// Defined here so that the header needs no OpenSSL types.
struct UpdateSignature::Key
{
    UpdatePKey key;
    bool ed25519 = false;
};

UpdateSignature::UpdateSignature(const QByteArray &publicKeyPem)
{
    if (publicKeyPem.trimmed().isEmpty())
        return;
    UpdateBio bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())));
    UpdatePKey key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) {
        qCWarning(lcUpdateInstaller) << "the update key cannot be read:" << opensslErrors();
        return;
    }
    const bool ed25519 = EVP_PKEY_get_id(key.get()) == EVP_PKEY_ED25519;
    const bool rsa
        = EVP_PKEY_get_id(key.get()) == EVP_PKEY_RSA && EVP_PKEY_get_bits(key.get()) >= kMinimumRsaBits;
    if (!ed25519 && !rsa) {
        qCWarning(lcUpdateInstaller) << "the update key is neither Ed25519 nor RSA of" << kMinimumRsaBits
                                     << "bits or more";
        return;
    }
    // Set last, so hasKey() is true only for a key that passed the checks above.
    m_key = std::make_unique<Key>();
    m_key->key = std::move(key);
    m_key->ed25519 = ed25519;
}

// Must stay in this file: unique_ptr can delete Key only where the type is complete.
UpdateSignature::~UpdateSignature() = default;

bool UpdateSignature::verify(const QByteArray &data, const QByteArray &signature) const
{
    if (!m_key || signature.isEmpty())
        return false;
    UpdateMdCtx context(EVP_MD_CTX_new());
    if (!context)
        return false;
    // Ed25519 hashes internally and takes the whole message at once.
    const EVP_MD *digest = m_key->ed25519 ? nullptr : EVP_sha256();
    if (EVP_DigestVerifyInit(context.get(), nullptr, digest, nullptr, m_key->key.get()) != 1) {
        qCWarning(lcUpdateInstaller) << "cannot start the signature check:" << opensslErrors();
        return false;
    }
    // The result is 1 for a match, 0 for a mismatch and may be negative for other errors, so only
    // a comparison with 1 will do.
    const int result
        = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                           size_t(signature.size()),
                           reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    // Entries left in the queue would turn up in the text of a later opensslErrors() call.
    if (result != 1)
        ERR_clear_error();
    return result == 1;
}
