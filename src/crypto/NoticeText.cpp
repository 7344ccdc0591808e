#include "NoticeText.h"

#include "Json.h"
#include "TextVerifier.h"
#include "ZKBaseChat.h"
#include "ZK_Crypt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>

namespace {

// The event's clear bytes, whole, and the key that opened them; empty when
// it holds no text or the key of its version is missing.
QByteArray openedText(const QJsonObject &message, const ZKBaseChat *record, int *keyVersion, QByteArray *key)
{
    *keyVersion = QuorvelCommon::Json::keyVersionOf(message.value(QStringLiteral("key_version")));
    *key = record->groupKey(*keyVersion);
    const QByteArray blob = QByteArray::fromBase64(
        QuorvelCommon::Json::toString(message.value(QStringLiteral("msg"))).toLatin1());
    if (key->isEmpty() || blob.isEmpty())
        return QByteArray();
    return ZK_Crypt::decrypt(blob, *key);
}

} // namespace

QString NoticeText::of(const QJsonObject &message, const ZKBaseChat *record, int maxChars)
{
    if (!record || maxChars < 2)
        return QString();
    int keyVersion = -1;
    QByteArray key;
    QByteArray clear = openedText(message, record, &keyVersion, &key);
    return oneLine(clear, maxChars);
}

QString NoticeText::of(const QJsonObject &message, ZKBaseChat *record, int maxChars, TextVerifier *verifier)
{
    if (!verifier)
        return of(message, record, maxChars);
    if (!record || maxChars < 2)
        return QString();
    int keyVersion = -1;
    QByteArray key;
    QByteArray clear = openedText(message, record, &keyVersion, &key);
    if (clear.isEmpty())
        return QString();
    // A notification takes only what the conversation shows.
    TextVerifier::Text text;
    text.conversation = record;
    text.groupChat = message.contains(QStringLiteral("chat_id"));
    text.from = QuorvelCommon::Json::toIdOrZero(message.value(QStringLiteral("from")));
    text.messageId = QuorvelCommon::Json::toIdOrZero(message.value(QStringLiteral("msg_id")));
    text.receivedSecs
        = QuorvelCommon::Json::toDateTime(message.value(QStringLiteral("receivedtime"))).toSecsSinceEpoch();
    text.keyVersion = keyVersion;
    text.key = key;
    text.clear = clear;
    if (verifier->verify(text) == TextVerifier::Verdict::NotAuthentic) {
        clear.fill('\0');
        text.clear.fill('\0');
        return QCoreApplication::translate("MessageConverter", "Подлинность сообщения не подтверждена");
    }
    text.clear.fill('\0');
    return oneLine(clear, maxChars);
}

QString NoticeText::oneLine(QByteArray &clear, int maxChars)
{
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
