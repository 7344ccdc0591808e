/*
 * Holds batches of sent read marks in a queue per conversation until a count of 0 clears the queue
 * or takeUnconfirmed() empties the whole ledger for resending.
 */
#include "ReadMarkLedger.h"

#include "conversations_host_logging.h"

namespace {

// The kind keeps dialog 5 and chat 5 apart.
QPair<int, int> keyOf(ReadMarkLedger::Kind kind, int conversationId)
{
    return qMakePair(int(kind), conversationId);
}

} // namespace

void ReadMarkLedger::sent(Kind kind, int conversationId, const QList<int> &ids)
{
    // An empty list reads the whole conversation: as much a mark as any.
    std::deque<QList<int>> &batches = m_batches[keyOf(kind, conversationId)];
    batches.push_back(ids);
    int kept = 0;
    for (const QList<int> &batch : batches)
        kept += batch.size();
    // Whole batches are dropped, and the newest stays even if it alone exceeds the limit. Batches
    // of 300, 150 and 100 ids make 550, so the first goes and 250 remain.
    while (kept > kMaxIdsKept && batches.size() > 1) {
        kept -= batches.front().size();
        batches.pop_front();
    }
}

void ReadMarkLedger::confirmed(Kind kind, int conversationId, int unreadCount)
{
    const auto it = m_batches.find(keyOf(kind, conversationId));
    if (it == m_batches.end())
        return;
    // Only a count of 0 tells of every batch; another says nothing of any one.
    if (unreadCount == 0)
        m_batches.erase(it);
}

QList<ReadMarkLedger::Batch> ReadMarkLedger::takeUnconfirmed()
{
    QList<Batch> batches;
    for (auto it = m_batches.cbegin(); it != m_batches.cend(); ++it) {
        for (const QList<int> &ids : it.value())
            batches.append({Kind(it.key().first), it.key().second, ids});
    }
    // Batches taken here are no longer tracked; a resend has to be recorded through sent() again.
    m_batches.clear();
    if (!batches.isEmpty())
        qCInfo(lcConversationHost) << batches.size() << "batches of read marks to send again";
    return batches;
}

int ReadMarkLedger::unconfirmedCount() const
{
    int count = 0;
    for (const std::deque<QList<int>> &batches : m_batches)
        count += int(batches.size());
    return count;
}
