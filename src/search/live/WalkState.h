#pragma once

#include <QByteArray>

// How far the walk back through one conversation's history has come: every
// message from coveredOldest to coveredNewest has been seen, and with
// complete the first message too. Kept (sealed) with the conversation in the
// index, written in the same transaction as the page that moved it.
struct WalkState
{
    int coveredNewest = 0; // 0: never walked
    int coveredOldest = 0;
    // The contact store's time of the conversation's last message (seconds
    // since the epoch) when the newest part was last walked: a later one at
    // the next start means new messages came meanwhile.
    qint64 newestTime = 0;
    bool complete = false;

    bool isStarted() const { return coveredNewest > 0; }

    QByteArray toBytes() const;
    // A state from bytes; a fresh one for anything else.
    static WalkState fromBytes(const QByteArray &bytes);
};
