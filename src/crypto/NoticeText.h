#pragma once

#include <QString>

class QJsonObject;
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
};
