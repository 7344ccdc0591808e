// Makes an account's key pair as the server keeps it, in a process of its
// own, so that nothing of the private key is in the memory of the test that
// searches its own memory for it. Usage:
//   make_sealed_key <folder> <password> <another user's password>
// Writes into the folder:
//   public.pem, priv_key.txt (Base64 of the blob under Hash1 of the
//   password), hash2.txt; other-public.pem, other-priv_key.txt (a second
//   user's pair);
//   and, for the search only: secret.pem, secret.der, hash1.bin.
#include "PeerCrypto.h"

#include <QCoreApplication>
#include <QFile>

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString folder = QFile::decodeName(argv[1]) + QLatin1Char('/');
    const QByteArray password(argv[2]);
    using TestSupport::PeerCrypto;
    const PeerCrypto::KeyPair own = PeerCrypto::generateKeyPair(2048);
    const PeerCrypto::KeyPair other = PeerCrypto::generateKeyPair(2048);
    if (own.privatePem.isEmpty() || other.publicPem.isEmpty())
        return 1;
    const QByteArray hash1 = PeerCrypto::hash1(password);
    const QByteArray blob = PeerCrypto::encryptBlob(own.privatePem, hash1);
    QByteArray body = own.privatePem;
    body = body.mid(body.indexOf('\n') + 1);
    body = body.left(body.indexOf("-----END"));
    const QByteArray der = QByteArray::fromBase64(body);
    const bool written = writeFile(folder + "public.pem", own.publicPem)
        && writeFile(folder + "priv_key.txt", blob.toBase64())
        && writeFile(folder + "hash2.txt", PeerCrypto::passwordText(QString::fromLatin1(password)).toLatin1())
        && writeFile(folder + "other-public.pem", other.publicPem)
        && writeFile(folder + "other-priv_key.txt",
                     PeerCrypto::encryptBlob(other.privatePem, PeerCrypto::hash1(argv[3])).toBase64())
        && writeFile(folder + "secret.pem", own.privatePem) && writeFile(folder + "secret.der", der)
        && writeFile(folder + "hash1.bin", hash1);
    return written && !blob.isEmpty() && !der.isEmpty() ? 0 : 1;
}
