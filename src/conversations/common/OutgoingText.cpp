#include "OutgoingText.h"

#include "ZK_Crypt.h"

namespace OutgoingText {

QStringList pieces(const QString &text, int maxLength)
{
    QStringList result;
    if (maxLength < 2)
        maxLength = 2; // room for a whole surrogate pair
    int start = 0;
    while (start < text.size()) {
        int length = qMin(maxLength, text.size() - start);
        const int end = start + length;
        if (end < text.size() && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
            --length;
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
