#include "ZK_Crypt.h"

#include "CheckedKeyCopies.h"
#include "OsslHandles.h"
#include "Parameters.h"
#include "PrivateKeyCodec.h"
#include "RsaKeyCache.h"
#include "SecurityCode.h"
#include "VectorRegisters.h"
#include "crypto_logging.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace QuorvelCrypto;

namespace {

const QByteArray kPkcs1PrivateMarker = QByteArrayLiteral("-----BEGIN RSA PRIVATE KEY-----");
const QByteArray kPkcs8PrivateMarker = QByteArrayLiteral("-----BEGIN PRIVATE KEY-----");
const QByteArray kPkcs1PublicMarker = QByteArrayLiteral("-----BEGIN RSA PUBLIC KEY-----");

// The security codes' worker yields to the GUI thread and the display server
// on busy cores (nice 10: about a tenth of a core they also want), once per
// thread. A code is asked for when a window opens and is shown after it.
void yieldToWindows()
{
    static thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    // On Linux a nice value set for a thread id holds for that thread alone.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10) != 0)
        qCInfo(lcCrypto) << "the security codes' worker keeps its priority";
}

// Never ask a terminal for a PEM passphrase: our private keys have none.
int noPassphrase(char *, int, int, void *)
{
    return -1;
}

Bio readBio(const QByteArray &text)
{
    return Bio(BIO_new_mem_buf(text.constData(), text.size()));
}

QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    if (length <= 0 || !data)
        return QByteArray();
    return QByteArray(data, static_cast<int>(length));
}

// PEM of the PKCS#1 public key ("RSA PUBLIC KEY"). The private half is
// written by writeRsaPrivateKey, which leaves no copy behind.
QByteArray writePkcs1PublicKey(EVP_PKEY *key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    EncoderCtx encoder(
        OSSL_ENCODER_CTX_new_for_pkey(key, EVP_PKEY_PUBLIC_KEY, "PEM", "type-specific", nullptr));
    if (!bio || !encoder || OSSL_ENCODER_CTX_get_num_encoders(encoder.get()) == 0
        || OSSL_ENCODER_to_bio(encoder.get(), bio.get()) != 1) {
        const QString errors = drainErrors();
        qCWarning(lcCrypto) << "writing an RSA key failed:" << errors;
        return QByteArray();
    }
    return bioText(bio.get());
}

PKey generateRsaKey()
{
    PKeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1
        || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), ZK_Crypt::kRsaBits) != 1
        || EVP_PKEY_generate(ctx.get(), &key) != 1) {
        const QString errors = drainErrors();
        qCWarning(lcCrypto) << "RSA key generation failed:" << errors;
        return PKey();
    }
    return PKey(key);
}

PKey readSpkiPublicKey(const QByteArray &text)
{
    Bio bio = readBio(text);
    return PKey(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, noPassphrase, nullptr) : nullptr);
}

PKey readPkcs1PublicKey(const QByteArray &text)
{
    EVP_PKEY *decoded = nullptr;
    Bio bio = readBio(text);
    DecoderCtx decoder(OSSL_DECODER_CTX_new_for_pkey(&decoded, "PEM", "type-specific", "RSA",
                                                     EVP_PKEY_PUBLIC_KEY, nullptr, nullptr));
    if (bio && decoder && OSSL_DECODER_from_bio(decoder.get(), bio.get()) == 1)
        return PKey(decoded);
    EVP_PKEY_free(decoded);
    return PKey();
}

// SubjectPublicKeyInfo or PKCS#1 RSAPublicKey; the form the PEM header
// names is tried first (our own keys are PKCS#1).
PKey readPublicKey(const QByteArray &text)
{
    if (text.isEmpty())
        return PKey();
    const bool pkcs1 = text.contains(kPkcs1PublicMarker);
    PKey key = pkcs1 ? readPkcs1PublicKey(text) : readSpkiPublicKey(text);
    if (!key)
        key = pkcs1 ? readSpkiPublicKey(text) : readPkcs1PublicKey(text);
    ERR_clear_error();
    if (key && !EVP_PKEY_is_a(key.get(), "RSA"))
        key.reset();
    return key;
}

PKey readPrivateKey(const QByteArray &text)
{
    if (text.isEmpty())
        return PKey();
    PKey key = readRsaPrivateKey(text);
    ERR_clear_error();
    return key;
}

// RSA-OAEP with SHA-1, MGF1-SHA-1 and an empty label: what every peer speaks.
SharedRsaKey prepareOaep(PKey key, bool encrypting)
{
    if (!key)
        return nullptr;
    PKeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    const bool ok = ctx
        && (encrypting ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) == 1
        && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) == 1
        && EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) == 1
        && EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha1()) == 1;
    if (!ok) {
        const QString errors = drainErrors();
        qCWarning(lcCrypto) << "setting up RSA-OAEP failed:" << errors;
        return nullptr;
    }
    return std::make_shared<const RsaKey>(RsaKey {std::move(key), std::move(ctx)});
}

SharedRsaKey readPublicKeyForWrapping(const QByteArray &text)
{
    return prepareOaep(readPublicKey(text), true);
}

SharedRsaKey readPrivateKeyForUnwrapping(const QByteArray &text)
{
    return prepareOaep(readPrivateKey(text), false);
}

QByteArray oaep(const RsaKey &key, const QByteArray &data, bool encrypting)
{
    // A copy of the prepared context: several threads may use one key.
    PKeyCtx ctx(EVP_PKEY_CTX_dup(key.oaep.get()));
    size_t length = static_cast<size_t>(EVP_PKEY_get_size(key.key.get()));
    QByteArray out(static_cast<int>(length), Qt::Uninitialized);
    auto *to = reinterpret_cast<unsigned char *>(out.data());
    const auto *from = reinterpret_cast<const unsigned char *>(data.constData());
    const auto fromLength = static_cast<size_t>(data.size());
    const bool ok = ctx
        && (encrypting ? EVP_PKEY_encrypt(ctx.get(), to, &length, from, fromLength)
                       : EVP_PKEY_decrypt(ctx.get(), to, &length, from, fromLength))
            == 1;
    if (!ok) {
        cleanse(out);
        const QString errors = drainErrors();
        // A key wrapped for another pair is routine when unwrapping.
        if (encrypting)
            qCWarning(lcCrypto) << "RSA_Encrypt of" << data.size() << "bytes failed:" << errors;
        else
            qCInfo(lcCrypto) << "RSA_Decrypt failed:" << errors;
        return QByteArray();
    }
    out.resize(static_cast<int>(length));
    return out;
}

// The session's own key, decoded once per key text.
SharedRsaKey sessionKey(const QByteArray &privateKey)
{
    return RsaKeyCache::instance().key(RsaKeyCache::Half::Private, privateKey, readPrivateKeyForUnwrapping);
}

// A public key, decoded once per key text.
SharedRsaKey publicKeyOf(const QByteArray &publicKey)
{
    return RsaKeyCache::instance().key(RsaKeyCache::Half::Public, publicKey, readPublicKeyForWrapping);
}

} // namespace

std::pair<QByteArray, QByteArray> ZK_Crypt::generateRsaKeys()
{
    const PKey key = generateRsaKey();
    if (!key)
        return {};
    QByteArray privatePem = writeRsaPrivateKey(key.get());
    if (privatePem.isEmpty())
        return {};
    const QByteArray publicPem = writePkcs1PublicKey(key.get());
    if (publicPem.isEmpty()) {
        cleanse(privatePem);
        return {};
    }
    return {publicPem, privatePem};
}

void ZK_Crypt::generateKeys()
{
    QByteArray hash1 = m_parameters->getPasswordHash1();
    if (hash1.size() < kKeySize) {
        qCWarning(lcCrypto) << "generateKeys: no password hash in this session, no key pair made";
        QMetaObject::invokeMethod(this, &ZK_Crypt::sgUserKeysFailed, Qt::QueuedConnection);
        return;
    }
    // Generation takes seconds; it runs on the service's own worker and the
    // result comes back to this object's thread. The destructor waits for
    // the worker, so this stays valid while it runs.
    m_keyPool->start([this, hash1]() mutable {
        auto [publicPem, privatePem] = generateRsaKeys();
        QByteArray blob;
        if (!privatePem.isEmpty())
            blob = encrypt(privatePem, hash1, AES256, PaddingPKCS7);
        cleanse(privatePem);
        cleanse(hash1);
        QMetaObject::invokeMethod(
            this,
            [this, publicPem = publicPem, blob]() {
                if (publicPem.isEmpty() || blob.isEmpty()) {
                    // Sending an empty pair would overwrite the account's key.
                    qCCritical(lcCrypto) << "generateKeys: key pair could not be made, nothing sent";
                    emit sgUserKeysFailed();
                    return;
                }
                emit sgSaveUserKeys(publicPem, blob);
            },
            Qt::QueuedConnection);
    });
}

QByteArray ZK_Crypt::RSA_Encrypt(const QByteArray &data, const QByteArray &publicKey)
{
    const SharedRsaKey key = publicKeyOf(publicKey);
    return key ? oaep(*key, data, true) : QByteArray();
}

QByteArray ZK_Crypt::RSA_Decrypt(const QByteArray &data, const QByteArray &privateKey)
{
    // Not kept: call pairs live for one call.
    const SharedRsaKey key = readPrivateKeyForUnwrapping(privateKey);
    return key ? oaep(*key, data, false) : QByteArray();
}

void ZK_Crypt::forgetDecodedKeys()
{
    RsaKeyCache::instance().clear();
}

int ZK_Crypt::decodedKeyCount()
{
    return RsaKeyCache::instance().size();
}

bool ZK_Crypt::decryptPrivateKey(const QByteArray &stored, QByteArray *out) const
{
    const VectorRegistersWipe wipe;
    if (!out || !out->isEmpty())
        return false;
    out->append(decrypt(QByteArray::fromBase64(stored), m_parameters->getPasswordHash1()));
    return !out->isEmpty();
}

QByteArray ZK_Crypt::ownPublicKey() const
{
    const SharedRsaKey key = sessionKey(m_parameters->getPrivateKey());
    return key ? writePkcs1PublicKey(key->key.get()) : QByteArray();
}

bool ZK_Crypt::isOwnPublicKey(const QByteArray &publicKey) const
{
    const SharedRsaKey own = sessionKey(m_parameters->getPrivateKey());
    const SharedRsaKey offered = publicKeyOf(publicKey);
    return own && offered && EVP_PKEY_eq(own->key.get(), offered->key.get()) == 1;
}

QByteArray ZK_Crypt::publicKeyDer(const QByteArray &publicKey)
{
    const PKey key = readPublicKey(publicKey);
    if (!key)
        return QByteArray();
    unsigned char *der = nullptr;
    const int length = i2d_PUBKEY(key.get(), &der);
    if (length <= 0 || !der) {
        const QString errors = drainErrors();
        qCWarning(lcCrypto) << "writing a public key as DER failed:" << errors;
        return QByteArray();
    }
    const QByteArray bytes(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    return bytes;
}

QString ZK_Crypt::securityCode(int userId, const QByteArray &theirKey) const
{
    if (const std::optional<QString> known = knownSecurityCode(userId, theirKey))
        return *known;
    const SecurityCodeKeys keys {m_parameters->getId(), ownPublicKey(), userId, theirKey};
    const QString code = securityCodeOf(keys);
    rememberSecurityCode(keys, code);
    return code;
}

std::optional<QString> ZK_Crypt::knownSecurityCode(int userId, const QByteArray &theirKey) const
{
    const QByteArray ownKey = ownPublicKey();
    if (ownKey.isEmpty() || theirKey.isEmpty())
        return QString();
    const auto known = m_securityCodes.find({m_parameters->getId(), ownKey, userId, theirKey});
    if (known == m_securityCodes.end())
        return std::nullopt;
    return known->second;
}

void ZK_Crypt::securityCodeLater(int userId, const QByteArray &theirKey, QObject *context,
                                 std::function<void(const QString &code)> done)
{
    computeSecurityCode({m_parameters->getId(), ownPublicKey(), userId, theirKey}, context, std::move(done));
}

void ZK_Crypt::securityCodeAhead(int userId, const QByteArray &theirKey)
{
    if (knownSecurityCode(userId, theirKey))
        return;
    computeSecurityCode({m_parameters->getId(), ownPublicKey(), userId, theirKey}, nullptr, {});
}

void ZK_Crypt::computeSecurityCode(const SecurityCodeKeys &keys, QObject *context,
                                   std::function<void(const QString &code)> done)
{
    const auto computed = m_codesComputed.find(keys);
    std::vector<CodeWaiter> &waiting
        = computed != m_codesComputed.end() ? computed->second : m_codesComputed[keys];
    if (context && done)
        waiting.push_back({context, std::move(done)});
    if (computed != m_codesComputed.end())
        return;
    // The destructor waits for the worker: this stays valid while it runs.
    m_codePool->start([this, keys] {
        yieldToWindows();
        const QString code = securityCodeOf(keys);
        QMetaObject::invokeMethod(
            this,
            [this, keys, code] {
                rememberSecurityCode(keys, code);
                auto done = m_codesComputed.extract(keys);
                if (done.empty())
                    return;
                for (const CodeWaiter &waiter : done.mapped())
                    if (waiter.context)
                        waiter.done(code);
            },
            Qt::QueuedConnection);
    });
}

QString ZK_Crypt::securityCodeOf(const SecurityCodeKeys &keys)
{
    const auto &[ownId, ownKey, userId, theirKey] = keys;
    if (ownKey.isEmpty() || theirKey.isEmpty())
        return QString();
    return SecurityCode::code(ownId, publicKeyDer(ownKey), userId, publicKeyDer(theirKey));
}

void ZK_Crypt::rememberSecurityCode(const SecurityCodeKeys &keys, const QString &code) const
{
    if (std::get<1>(keys).isEmpty() || std::get<3>(keys).isEmpty())
        return;
    // Codes of people called or looked at in one run: a few, not all contacts.
    constexpr std::size_t kRemembered = 256;
    if (m_securityCodes.size() >= kRemembered)
        m_securityCodes.clear();
    m_securityCodes[keys] = code;
}

QByteArray ZK_Crypt::encodeOwnGroupKey(const QByteArray &key) const
{
    const QByteArray publicKey = ownPublicKey();
    if (publicKey.isEmpty() || key.isEmpty())
        return QByteArray();
    return RSA_Encrypt(key, publicKey).toBase64();
}

QByteArray ZK_Crypt::decodeGroupKey(const QByteArray &wrapped) const
{
    const QByteArray privateKey = m_parameters->getPrivateKey();
    if (privateKey.isEmpty()
        || (!privateKey.contains(kPkcs1PrivateMarker) && !privateKey.contains(kPkcs8PrivateMarker)))
        return QByteArray();
    const SharedRsaKey key = sessionKey(privateKey);
    if (!key)
        return QByteArray();
    ++m_groupKeyUnwraps;
    return oaep(*key, QByteArray::fromBase64(wrapped), false);
}

namespace {

SharedRsaKey sessionKeyOf(const QByteArray &privateKey)
{
    if (privateKey.contains(kPkcs1PrivateMarker) || privateKey.contains(kPkcs8PrivateMarker))
        return sessionKey(privateKey);
    return SharedRsaKey();
}

// Runs on an unwrapping worker: each wrapped copy opened with the key, an
// empty key for a copy that does not open (or without a key).
QVector<QByteArray> unwrapEach(const SharedRsaKey &key, const QVector<QByteArray> &wrapped)
{
    QVector<QByteArray> keys;
    keys.reserve(wrapped.size());
    for (const QByteArray &one : wrapped)
        keys.append(key ? oaep(*key, QByteArray::fromBase64(one), false) : QByteArray());
    return keys;
}

} // namespace

QByteArray ZK_Crypt::unwrapAnswerCopy(int userId, int chatId, int version, const QByteArray &copy,
                                      const QByteArray &heldKey)
{
    if (m_checkedCopies->contains(sessionKeyOf(m_parameters->getPrivateKey()), {userId, chatId, version},
                                  copy, heldKey))
        return heldKey;
    return decodeGroupKey(copy);
}

void ZK_Crypt::rememberAnswerCopy(int userId, int chatId, int version, const QByteArray &copy,
                                  const QByteArray &heldKey)
{
    m_checkedCopies->remember(sessionKeyOf(m_parameters->getPrivateKey()), {userId, chatId, version}, copy,
                              heldKey);
}

void ZK_Crypt::decodeGroupKeys(const QVector<QByteArray> &wrapped, QObject *context,
                               std::function<void(const QVector<QByteArray> &keys)> done)
{
    // The decoded key, not its text, goes to the worker. When the keys come
    // back, the session must still have that very key: after a sign-out or
    // another account's sign-in they are dropped.
    SharedRsaKey key = sessionKeyOf(m_parameters->getPrivateKey());
    const std::weak_ptr<const RsaKey> usedKey = key;
    const QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    // The destructor waits for the worker: this stays valid while it runs.
    m_unwrapPool->start([this, key, wrapped, usedKey, guard, guarded, done = std::move(done)]() mutable {
        QVector<QByteArray> keys = unwrapEach(key, wrapped);
        key.reset();
        QMetaObject::invokeMethod(
            this,
            [this, keys = std::move(keys), usedKey, guard, guarded, done = std::move(done)] {
                const SharedRsaKey used = usedKey.lock();
                const bool sameKey = used && used == sessionKey(m_parameters->getPrivateKey());
                if ((guarded && !guard) || !sameKey) {
                    qCInfo(lcCrypto) << "unwrapped keys dropped: their receiver or the session's key is gone";
                    return;
                }
                done(keys);
            },
            Qt::QueuedConnection);
    });
}

void ZK_Crypt::unwrapOnWorker(const QVector<QByteArray> &wrapped,
                              std::function<void(const QVector<QByteArray> &keys)> done)
{
    SharedRsaKey key = sessionKeyOf(m_parameters->getPrivateKey());
    // The destructor waits for the worker: this stays valid while it runs.
    m_unwrapPool->start([this, key, wrapped, done = std::move(done)]() mutable {
        QVector<QByteArray> keys = unwrapEach(key, wrapped);
        key.reset();
        QMetaObject::invokeMethod(
            this, [keys = std::move(keys), done = std::move(done)] { done(keys); }, Qt::QueuedConnection);
    });
}

namespace {

// RSA-PSS with SHA-256, MGF1-SHA-256 and a salt of the digest's length.
bool setUpPss(EVP_PKEY_CTX *ctx)
{
    return EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PSS_PADDING) == 1
        && EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, RSA_PSS_SALTLEN_DIGEST) == 1
        && EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha256()) == 1;
}

} // namespace

QByteArray ZK_Crypt::signPss(const QByteArray &data, const QByteArray &privateKey)
{
    if (!privateKey.contains(kPkcs1PrivateMarker) && !privateKey.contains(kPkcs8PrivateMarker))
        return QByteArray();
    const SharedRsaKey key = sessionKey(privateKey);
    if (!key)
        return QByteArray();
    MdCtx md(EVP_MD_CTX_new());
    EVP_PKEY_CTX *ctx = nullptr; // owned by md
    size_t length = 0;
    const bool ready = md && EVP_DigestSignInit(md.get(), &ctx, EVP_sha256(), nullptr, key->key.get()) == 1
        && setUpPss(ctx)
        && EVP_DigestSignUpdate(md.get(), data.constData(), static_cast<size_t>(data.size())) == 1
        && EVP_DigestSignFinal(md.get(), nullptr, &length) == 1;
    QByteArray signature(ready ? static_cast<int>(length) : 0, Qt::Uninitialized);
    if (!ready
        || EVP_DigestSignFinal(md.get(), reinterpret_cast<unsigned char *>(signature.data()), &length) != 1) {
        qCWarning(lcCrypto) << "signing failed:" << drainErrors();
        return QByteArray();
    }
    signature.resize(static_cast<int>(length));
    return signature;
}

bool ZK_Crypt::verifyPss(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey)
{
    if (signature.isEmpty() || publicKey.isEmpty())
        return false;
    const SharedRsaKey key = publicKeyOf(publicKey);
    if (!key)
        return false;
    MdCtx md(EVP_MD_CTX_new());
    EVP_PKEY_CTX *ctx = nullptr; // owned by md
    const bool ok = md && EVP_DigestVerifyInit(md.get(), &ctx, EVP_sha256(), nullptr, key->key.get()) == 1
        && setUpPss(ctx)
        && EVP_DigestVerifyUpdate(md.get(), data.constData(), static_cast<size_t>(data.size())) == 1
        && EVP_DigestVerifyFinal(md.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                 static_cast<size_t>(signature.size()))
            == 1;
    if (!ok)
        drainErrors();
    return ok;
}
