#include "OutgoingText.h"

#include "ZK_Crypt.h"

namespace OutgoingText {

namespace {

// Where the piece starting at start ends when the rest is longer than
// maxLength: after the last line break in the second half of the piece, else
// after its last blank there, else at maxLength (one unit less when that
// would split a surrogate pair).
int pieceLength(const QString &text, int start, int maxLength)
{
    const int from = start + maxLength / 2;
    for (int i = start + maxLength - 1; i >= from; --i) {
        if (text.at(i) == QLatin1Char('\n'))
            return i + 1 - start;
    }
    for (int i = start + maxLength - 1; i >= from; --i) {
        if (text.at(i).isSpace())
            return i + 1 - start;
    }
    const int end = start + maxLength;
    if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        return maxLength - 1;
    return maxLength;
}

} // namespace

QStringList pieces(const QString &text, int maxLength)
{
    QStringList result;
    if (maxLength < 2)
        maxLength = 2; // room for a whole surrogate pair
    int start = 0;
    while (start < text.size()) {
        const int length
            = text.size() - start <= maxLength ? text.size() - start : pieceLength(text, start, maxLength);
        result.append(text.mid(start, length));
        start += length;
    }
    return result;
}

QString encrypt(const QString &text, const QByteArray &key)
{
    if (key.isEmpty())
        return QString();
    QByteArray bytes = text.toUtf8();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QByteArray blob = ZK_Crypt::encrypt(bytes, key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7);
    return QString::fromLatin1(blob.toBase64());
}

} // namespace OutgoingText
