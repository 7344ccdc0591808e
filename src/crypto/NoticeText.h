#pragma once

#include <QString>

class QJsonObject;
class TextVerifier;
class ZKBaseChat;

// What a notification or an announcement says of a message event: its text
// ("msg" under "key_version") decrypted with the conversation's key, read up
// to its first zero byte, on one line and cut to a length. The clear bytes
// are wiped after use.
class NoticeText
{
public:
    NoticeText() = delete;

    // Empty when the event holds no text or the key of its version is missing.
    static QString of(const QJsonObject &message, const ZKBaseChat *record, int maxChars);
    // The same, checked by verifier first: a text that is not authentic
    // gives what the conversation shows for it instead.
    static QString of(const QJsonObject &message, ZKBaseChat *record, int maxChars, TextVerifier *verifier);

private:
    static QString oneLine(QByteArray &clear, int maxChars);
};
