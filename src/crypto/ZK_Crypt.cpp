#include "ZK_Crypt.h"

#include "CheckedKeyCopies.h"
#include "ContactList.h"
#include "TextAuthenticity.h"

#include "OsslHandles.h"
#include "Parameters.h"
#include "SecretBytes.h"
#include "crypto_logging.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QThreadPool>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

using namespace QuorvelCrypto;

namespace {

const QByteArray kSalt = QByteArrayLiteral("vrn52ht8gzuebw1kxo");
const QByteArray kWeakAlphabet
    = QByteArrayLiteral("qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM0123456789");

QByteArray hashOf(QCryptographicHash::Algorithm algorithm, const QByteArray &first,
                  const QByteArray &second = QByteArray())
{
    QCryptographicHash hash(algorithm);
    hash.addData(first);
    hash.addData(second);
    return hash.result();
}

// The digest of first and then second, for password material: OpenSSL wipes
// its digest state when it frees it (QCryptographicHash leaves the last block
// of what it hashed, and the result, in freed memory).
QByteArray secretDigest(const EVP_MD *md, const QByteArray &first, const QByteArray &second = QByteArray())
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    using MdCtx = std::unique_ptr<EVP_MD_CTX, OsslFree<&EVP_MD_CTX_free>>;
    const MdCtx ctx(EVP_MD_CTX_new());
    const bool ok = ctx && EVP_DigestInit_ex(ctx.get(), md, nullptr) == 1
        && EVP_DigestUpdate(ctx.get(), first.constData(), static_cast<size_t>(first.size())) == 1
        && EVP_DigestUpdate(ctx.get(), second.constData(), static_cast<size_t>(second.size())) == 1
        && EVP_DigestFinal_ex(ctx.get(), out, &length) == 1;
    if (!ok) {
        const QString errors = drainErrors();
        qCCritical(lcCrypto) << "digest failed:" << errors;
        return QByteArray();
    }
    const QByteArray digest(reinterpret_cast<const char *>(out), static_cast<int>(length));
    OPENSSL_cleanse(out, sizeof out);
    return digest;
}

QByteArray randomBytes(int length)
{
    if (length <= 0)
        return QByteArray();
    QByteArray bytes(length, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), length) != 1) {
        // Only when the system gives the generator no entropy. No key at all
        // beats a predictable one: encrypt refuses an empty key.
        const QString errors = drainErrors();
        qCCritical(lcCrypto) << "RAND_bytes failed:" << errors;
        return QByteArray();
    }
    return bytes;
}

} // namespace

ZK_Crypt *ZK_Crypt::getInstance()
{
    // The program's own service signs and checks texts between Quorvel
    // clients and writes only under key versions the server cannot know,
    // whoever asks for it first.
    static ZK_Crypt *instance = [] {
        auto *crypt = new ZK_Crypt;
        crypt->setVouching(true);
        return crypt;
    }();
    return instance;
}

ZK_Crypt::ZK_Crypt(QuorvelSettings::Parameters *parameters, ContactList *contacts, QObject *parent)
    : QObject(parent)
    , m_parameters(parameters ? parameters : QuorvelSettings::Parameters::getInstance())
    , m_contacts(contacts)
    , m_contactKeys(new ContactKeys(this))
    , m_keyPool(std::make_unique<QThreadPool>())
    , m_unwrapPool(std::make_unique<QThreadPool>())
    , m_codePool(std::make_unique<QThreadPool>())
    , m_signPool(std::make_unique<QThreadPool>())
    , m_authenticity(std::make_unique<TextAuthenticity>(*this))
    , m_checkedCopies(std::make_unique<QuorvelCrypto::CheckedKeyCopies>())
{
    // One signing worker: texts are sealed in the order they were typed.
    m_signPool->setMaxThreadCount(1);
    if (m_contacts)
        lendVerifier(m_contacts);
    // The store of contact keys is sealed under a key only this account's key pair opens.
    m_contactKeys->setKeyWrap([this](const QByteArray &key) { return encodeOwnGroupKey(key); },
                              [this](const QByteArray &wrapped) { return decodeGroupKey(wrapped); });
    // The user's key pair gets a pool of its own so that it never waits
    // behind (or starves) the call layer's pairs in the global pool.
    m_keyPool->setMaxThreadCount(1);
    // Unwrapping handed-over keys neither delays a key pair nor takes more
    // than one core, however many keys the server sends.
    m_unwrapPool->setMaxThreadCount(1);
    m_codePool->setMaxThreadCount(1);
    // Before any key is decoded, here or on a worker.
    prepareSecureHeap();
}

void ZK_Crypt::lendVerifier(ContactList *store)
{
    store->setTextVerifier(m_authenticity.get());
    m_verifiedStore = store;
}

ZK_Crypt::~ZK_Crypt()
{
    // The nonces of the last texts read go to the store, which writes them as it closes.
    m_authenticity->flush();
    // Batches not begun are dropped; a running one posts to this object,
    // whose destruction drops the post.
    m_unwrapPool->clear();
    m_unwrapPool->waitForDone();
    m_codePool->clear();
    m_codePool->waitForDone();
    m_signPool->clear();
    m_signPool->waitForDone();
    if (m_verifiedStore && m_verifiedStore->textVerifier() == m_authenticity.get())
        m_verifiedStore->setTextVerifier(nullptr);
    // A pair being generated still posts its result to this object.
    m_keyPool->waitForDone();
    for (auto &entry : m_newDialogKeys)
        cleanse(entry.second.key);
    forgetDecodedKeys();
}

QByteArray ZK_Crypt::Hash1(const QByteArray &data)
{
    return secretDigest(EVP_sha256(), data, kSalt);
}

QByteArray ZK_Crypt::Hash2(const QByteArray &data)
{
    QByteArray hash1 = Hash1(data);
    QByteArray hash2 = secretDigest(EVP_sha512(), data, hash1);
    cleanse(hash1);
    return hash2;
}

QByteArray ZK_Crypt::passwordHash1(const QString &password)
{
    QByteArray bytes = password.toLocal8Bit();
    QByteArray hash = Hash1(bytes);
    cleanse(bytes);
    return hash;
}

QByteArray ZK_Crypt::passwordHash2(const QString &password)
{
    QByteArray bytes = password.toLocal8Bit();
    QByteArray hash = Hash2(bytes);
    cleanse(bytes);
    return hash;
}

bool ZK_Crypt::isHash1Of(const QString &password, const QByteArray &hash1)
{
    QByteArray typed = password.toLocal8Bit();
    QByteArray hash = Hash1(typed);
    const bool same = !hash1.isEmpty() && hash.size() == hash1.size()
        && CRYPTO_memcmp(hash.constData(), hash1.constData(), static_cast<size_t>(hash.size())) == 0;
    cleanse(hash);
    cleanse(typed);
    return same;
}

QByteArray ZK_Crypt::md5(const QByteArray &data)
{
    return hashOf(QCryptographicHash::Md5, data);
}

QByteArray ZK_Crypt::Hash_text(const QByteArray &data)
{
    return hashOf(QCryptographicHash::Sha1, data);
}

QByteArray ZK_Crypt::digest(const QByteArray &data)
{
    return hashOf(QCryptographicHash::Sha512, data);
}

QString ZK_Crypt::hashToText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QByteArray ZK_Crypt::textToHash(const QByteArray &text)
{
    return QByteArray::fromHex(text.toLower());
}

QByteArray ZK_Crypt::genKey(int length, bool strong)
{
    if (strong)
        return randomBytes(length);
    if (length <= 0)
        return QByteArray();
    QByteArray key(length, Qt::Uninitialized);
    QRandomGenerator *generator = QRandomGenerator::system();
    for (char &c : key)
        c = kWeakAlphabet.at(
            static_cast<int>(generator->bounded(static_cast<quint32>(kWeakAlphabet.size()))));
    return key;
}

QByteArray ZK_Crypt::generateKey(int length)
{
    return randomBytes(length);
}

QByteArray ZK_Crypt::generateDialogKey()
{
    return randomBytes(kKeySize);
}

#include "moc_ZK_Crypt.cpp"
