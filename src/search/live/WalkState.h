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
    qint64 newestTime = 0; // seconds since the epoch of coveredNewest
    bool complete = false;

    bool isStarted() const { return coveredNewest > 0; }

    QByteArray toBytes() const;
    // A state from bytes; a fresh one for anything else.
    static WalkState fromBytes(const QByteArray &bytes);
};
