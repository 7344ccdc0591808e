#pragma once

#include <QByteArray>
#include <QVector>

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
    // Key versions of texts the walk saw in the covered range but could not
    // open (no key for them then). When one of them becomes readable, the
    // conversation is walked again. At most kMaxUnreadableVersions, sorted.
    QVector<int> unreadableVersions;

    static constexpr int kMaxUnreadableVersions = 64;

    bool isStarted() const { return coveredNewest > 0; }
    bool hasUnreadable() const { return !unreadableVersions.isEmpty(); }
    void addUnreadable(const QVector<int> &versions);

    QByteArray toBytes() const;
    // A state from bytes; a fresh one for anything else.
    static WalkState fromBytes(const QByteArray &bytes);
};
