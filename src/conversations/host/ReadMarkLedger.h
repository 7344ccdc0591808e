#pragma once

#include <QHash>
#include <QList>
#include <QPair>

#include <deque>

// The read marks sent and not yet confirmed, per conversation (a dialog's
// peer or a group chat). The server confirms a mark only by the new unread
// count of its conversation ("unread_updated"), which names no mark and
// comes only when the mark read something: each count confirms the oldest
// batch of its conversation (the server answers in order, so the batches
// confirmed are never more than those it has taken), and a count of 0 all
// of them, since nothing is left to read there. What a lost link took away
// is sent again once the link is back; a batch sent twice changes nothing.
class ReadMarkLedger
{
public:
    enum class Kind { Dialog, Chat };
    struct Batch
    {
        Kind kind = Kind::Dialog;
        int conversationId = 0;
        QList<int> ids;
    };
    // At most this many ids are kept per conversation; the oldest go first.
    static constexpr int kMaxIdsKept = 500;

    void sent(Kind kind, int conversationId, const QList<int> &ids);
    void confirmed(Kind kind, int conversationId, int unreadCount);
    // Every batch not confirmed, oldest first per conversation; the ledger is empty after.
    QList<Batch> takeUnconfirmed();
    int unconfirmedCount() const;
    void clear() { m_batches.clear(); }

private:
    using Key = QPair<int, int>; // (kind, conversation id)
    QHash<Key, std::deque<QList<int>>> m_batches;
};
