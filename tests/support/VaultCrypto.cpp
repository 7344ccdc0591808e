/*
 * Builds and reads vault values as Base64 text: a record key is a checksummed, padded name under
 * AES-256-ECB, while folder values are JSON passed through PeerCrypto. Failed encryption gives an
 * empty string.
 */
#include "VaultCrypto.h"

#include "PeerCrypto.h"

#include <QJsonDocument>
#include <QtEndian>

#include <openssl/evp.h>
#include <zlib.h>

#include <memory>

namespace TestSupport {

namespace {

constexpr int kBlock = 16;

struct CipherFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};

// OpenSSL's padding is off, so the frame must already be a multiple of 16 bytes, or the final step
// fails and the result is empty. So does a key that is not 32 bytes long.
QByteArray aesEcbEncrypt(const QByteArray &frame, const QByteArray &key)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    QByteArray out(frame.size() + kBlock, '\0');
    int length = 0;
    int tail = 0;
    if (key.size() != 32 || !ctx
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr,
                              reinterpret_cast<const unsigned char *>(key.constData()), nullptr)
            != 1
        || EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1
        || EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &length,
                             reinterpret_cast<const unsigned char *>(frame.constData()), frame.size())
            != 1
        || EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + length, &tail) != 1)
        return {};
    out.resize(length + tail);
    return out;
}

} // namespace

QString VaultCrypto::recordKey(const QString &name, const QByteArray &groupKey)
{
    const QByteArray data = name.toUtf8();
    QByteArray frame(4, '\0');
    // The checksum covers the UTF-8 name alone and sits in front of it, low byte first.
    qToLittleEndian<quint32>(
        quint32(crc32(0L, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()))),
        frame.data());
    frame.append(data);
    // Legacy padding: zero bytes, the last holding the count.
    const int padding = kBlock - frame.size() % kBlock;
    // For "abc" the frame has 7 bytes, so 8 zeros and a 9 follow. A frame of exactly 16 gets a
    // whole extra block.
    frame.append(QByteArray(padding - 1, '\0'));
    frame.append(char(padding));
    const QByteArray cipher = aesEcbEncrypt(frame, groupKey);
    if (cipher.isEmpty())
        return {};
    return QString::fromLatin1((QByteArray(2, '\0') + cipher).toBase64());
}

QString VaultCrypto::folderValue(const QJsonArray &children, const QByteArray &groupKey)
{
    const QByteArray blob
        = PeerCrypto::encryptBlob(QJsonDocument(children).toJson(QJsonDocument::Compact), groupKey);
    return blob.isEmpty() ? QString() : QString::fromLatin1(blob.toBase64());
}

// Bad JSON also ends as an empty array, so callers can't tell a failure from an empty folder.
QJsonArray VaultCrypto::readFolderValue(const QString &value, const QByteArray &groupKey)
{
    return QJsonDocument::fromJson(
               PeerCrypto::decryptBlob(QByteArray::fromBase64(value.toLatin1()), groupKey))
        .array();
}

} // namespace TestSupport
