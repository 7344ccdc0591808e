#pragma once

#include <QByteArray>
#include <QString>

// The digests and size of a file, read in pieces (update files can be large).
struct FileDigest
{
    qint64 size = -1;
    QByteArray md5; // lower-case hexadecimal
    QByteArray sha256; // lower-case hexadecimal

    // Reads a regular file (not through a link in its last component); false when it cannot be read (size
    // stays -1).
    [[nodiscard]] bool read(const QString &path);

    // Whether text is a SHA-256 as these digests write it.
    static bool isSha256Text(const QByteArray &text);
};
