/*
 * Keeps a conversation's call records in a map ordered by id and works out from a record's direct
 * neighbours how its call ended. add and remove change the map first and then settle the records
 * on both sides; settle looks one record back or one ahead, so nothing farther away can read
 * differently. The caller gets the ids whose reading changed and has to signal those rows itself.
 * The map holds plain pointers, so a record must be removed before it is deleted.
 */
#include "CallChain.h"

#include "SystemCallMessage.h"

#include <iterator>
#include <limits>

namespace {

// Seconds from one row's time to another's; -1 when not known.
qint64 secondsBetween(const SystemCallMessage *from, const SystemCallMessage *to)
{
    const QDateTime start = from->time();
    const QDateTime end = to->time();
    return start.isValid() && end.isValid() ? start.secsTo(end) : -1;
}

} // namespace

QVector<int> CallChain::add(SystemCallMessage *record)
{
    const int id = record->id();
    // Without a positive id the record has no place in the order and stays out of the chain.
    if (id <= 0)
        return {};
    m_calls[id] = record;
    settle(record);
    return settleAround(id);
}

QVector<int> CallChain::remove(SystemCallMessage *record)
{
    const auto it = m_calls.find(record->id());
    // The pointer is compared too, so a record replaced under its id does not take the newer one
    // out.
    if (it == m_calls.end() || it->second != record)
        return {};
    const int id = it->first;
    m_calls.erase(it);
    return settleAround(id);
}

QVector<int> CallChain::settleAround(int id) const
{
    QVector<int> changed;
    // Both bounds step over id itself, so the search works whether id is in the map (add) or gone
    // (remove): with 3, 7 and 9 held, id 7 finds 9 and 3.
    const auto next = m_calls.upper_bound(id);
    if (next != m_calls.end() && settle(next->second))
        changed << next->first;
    const auto after = m_calls.lower_bound(id);
    if (after != m_calls.begin()) {
        const auto before = std::prev(after);
        if (settle(before->second))
            changed << before->first;
    }
    return changed;
}

bool CallChain::settle(SystemCallMessage *record) const
{
    // The record must be in the map already, as its neighbours are taken from its own position.
    const auto it = m_calls.find(record->id());
    const SystemCallMessage *before = it == m_calls.begin() ? nullptr : std::prev(it)->second;
    const auto next = std::next(it);
    const SystemCallMessage *after = next == m_calls.end() ? nullptr : next->second;
    switch (record->getCallMessageType()) {
    case SystemCallMessage::Invite:
        // The next call rang without an end of this one in between: nobody
        // answered this one.
        return record->setEnding(after && after->getCallMessageType() == SystemCallMessage::Invite
                                     ? SystemCallMessage::Ending::Unanswered
                                     : SystemCallMessage::Ending::Unknown,
                                 -1);
    case SystemCallMessage::Accept:
        return false;
    case SystemCallMessage::Missing: {
        // Given up while it rang, unless it rang out; without its invitation
        // before it, it never rang (the person called was not online).
        if (!before || before->getCallMessageType() != SystemCallMessage::Invite)
            return record->setEnding(SystemCallMessage::Ending::Unanswered, -1);
        // A ring from 12:00:00 to 12:00:12 was cancelled, one to 12:00:45 went unanswered, as does
        // one of unknown or negative length.
        const qint64 rang = secondsBetween(before, record);
        return record->setEnding(rang >= 0 && rang < kRangOutSeconds ? SystemCallMessage::Ending::Cancelled
                                                                     : SystemCallMessage::Ending::Unanswered,
                                 -1);
    }
    case SystemCallMessage::Reject:
        break;
    }
    if (!before)
        return record->setEnding(SystemCallMessage::Ending::Unknown, -1);
    switch (before->getCallMessageType()) {
    case SystemCallMessage::Accept: {
        // Accepted at 12:00:00 and ended at 12:01:30 gives 90; an unknown, negative or too long
        // span gives -1.
        const qint64 seconds = secondsBetween(before, record);
        return record->setEnding(SystemCallMessage::Ending::Ended,
                                 seconds >= 0 && seconds <= std::numeric_limits<int>::max() ? int(seconds)
                                                                                            : -1);
    }
    case SystemCallMessage::Invite:
        return record->setEnding(SystemCallMessage::Ending::Declined, -1);
    case SystemCallMessage::Reject:
    case SystemCallMessage::Missing:
        break;
    }
    // The end of a call whose invitation the history does not hold.
    return record->setEnding(SystemCallMessage::Ending::Unknown, -1);
}
