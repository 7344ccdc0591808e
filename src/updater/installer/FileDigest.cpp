/*
 * Computes a file's size, MD5 and SHA-256 in a single pass over its bytes, and checks whether a
 * text has the form those SHA-256 values are written in.
 */
#include "FileDigest.h"

#include "InstallFiles.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

constexpr qint64 kDigestPiece = 1 << 20;

} // namespace

bool FileDigest::read(const QString &path)
{
    // Reset before the open, so a failed read on a reused object leaves size -1 and empty digests,
    // not the previous file's values.
    size = -1;
    md5.clear();
    sha256.clear();
    QFile file;
    if (!InstallFiles::openWithoutLinks(&file, path, QIODevice::ReadOnly))
        return false;
    QCryptographicHash md5Hash(QCryptographicHash::Md5);
    QCryptographicHash sha256Hash(QCryptographicHash::Sha256);
    QByteArray piece(int(kDigestPiece), Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(piece.data(), kDigestPiece);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        md5Hash.addData(piece.constData(), int(got));
        sha256Hash.addData(piece.constData(), int(got));
        total += got;
    }
    // Set once the end is reached: an empty file gives 0, which stays distinct from the -1 of a
    // failure.
    size = total;
    md5 = md5Hash.result().toHex();
    sha256 = sha256Hash.result().toHex();
    return true;
}

bool FileDigest::isSha256Text(const QByteArray &text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}
