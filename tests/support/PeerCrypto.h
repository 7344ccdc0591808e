#pragma once

#include <QByteArray>
#include <QString>

namespace TestSupport {

// The server's own implementation of the crypto formats it has to speak: the
// password hashes, the encrypted blob (for the stored private keys of the
// fixture) and RSA-OAEP key wrapping. Every failure gives empty bytes.
class PeerCrypto
{
public:
    struct KeyPair
    {
        QByteArray publicPem; // PKCS#1 RSAPublicKey
        QByteArray privatePem; // PKCS#1 RSAPrivateKey, unencrypted
    };

    static QByteArray hash1(const QByteArray &password);
    static QByteArray hash2(const QByteArray &password);
    // Lower-case hexadecimal of Hash2 of the password's local 8-bit bytes: the
    // form in which a password travels and is stored.
    static QString passwordText(const QString &password);

    static QByteArray encryptBlob(const QByteArray &data, const QByteArray &key);
    static QByteArray decryptBlob(const QByteArray &blob, const QByteArray &key);

    // Base64 text of the RSA-OAEP ciphertext of key under the PEM public key
    // (SubjectPublicKeyInfo or PKCS#1).
    static QByteArray wrapKey(const QByteArray &key, const QByteArray &publicPem);
    static QByteArray unwrapKey(const QByteArray &wrapped, const QByteArray &privatePem);

    static KeyPair generateKeyPair(int bits = 4096);
    // The pair of an RSA private key in PEM (PKCS#1 or PKCS#8, unencrypted).
    static KeyPair keyPairOf(const QByteArray &privatePem);
    static QByteArray randomBytes(int count);
    static bool equalSecrets(const QByteArray &a, const QByteArray &b);
};

} // namespace TestSupport
