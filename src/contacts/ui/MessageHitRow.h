#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVector>

// One found message as the list panel shows it: who wrote it, in which
// conversation, when, and the text around the match with the matched places
// (start, length in snippet). The panel sends nothing and finds nothing
// itself; the hub fills these from the message search's answer.
struct MessageHitRow
{
    bool chat = false; // the conversation is a group chat (else a dialog, by the peer's id)
    int conversationId = 0;
    int messageId = 0;
    QString author;
    QString conversation;
    QDateTime time;
    QString snippet;
    QVector<QPair<int, int>> marks;
};

Q_DECLARE_METATYPE(MessageHitRow)
