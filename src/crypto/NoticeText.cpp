#include "NoticeText.h"

#include "Json.h"
#include "ZKBaseChat.h"
#include "ZK_Crypt.h"

#include <QJsonObject>

QString NoticeText::of(const QJsonObject &message, const ZKBaseChat *record, int maxChars)
{
    if (!record || maxChars < 2)
        return QString();
    const QByteArray key
        = record->groupKey(QuorvelCommon::Json::keyVersionOf(message.value(QStringLiteral("key_version"))));
    const QByteArray blob = QByteArray::fromBase64(
        QuorvelCommon::Json::toString(message.value(QStringLiteral("msg"))).toLatin1());
    if (key.isEmpty() || blob.isEmpty())
        return QString();
    QByteArray clear = ZK_Crypt::decrypt(blob, key);
    const int end = clear.indexOf('\0');
    if (end >= 0)
        clear.truncate(end);
    // One line; the rest is in the conversation.
    QString text = QString::fromUtf8(clear).simplified();
    clear.fill('\0');
    if (text.size() > maxChars) {
        int cut = maxChars - 1;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text = text.left(cut) + QChar(0x2026);
    }
    return text;
}
