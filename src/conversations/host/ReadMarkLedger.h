#pragma once

#include <QHash>
#include <QList>
#include <QPair>

#include <deque>

// The read marks sent and not yet confirmed, per conversation (a dialog's
// peer or a group chat). The server answers a mark only with the new unread
// count of its conversation ("unread_updated"), which names no mark and
// comes only when the mark read something. Such a count shows which batch
// it answers only when it is 0: nothing is left to read there, so every
// batch of the conversation was taken. Any other count may answer a later
// batch while an earlier one was dropped, so it confirms none. What is not
// confirmed is sent again once the link is back; a batch sent twice changes
// nothing.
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
