#include "CallChain.h"

#include "SystemCallMessage.h"

#include <iterator>
#include <limits>

QVector<int> CallChain::add(SystemCallMessage *record)
{
    const int id = record->id();
    if (id <= 0)
        return {};
    m_calls[id] = record;
    settle(record);
    return settleNext(id);
}

QVector<int> CallChain::remove(SystemCallMessage *record)
{
    const auto it = m_calls.find(record->id());
    if (it == m_calls.end() || it->second != record)
        return {};
    const int id = it->first;
    m_calls.erase(it);
    return settleNext(id);
}

QVector<int> CallChain::settleNext(int id) const
{
    const auto next = m_calls.upper_bound(id);
    if (next == m_calls.end() || !settle(next->second))
        return {};
    return {next->first};
}

bool CallChain::settle(SystemCallMessage *record) const
{
    if (record->getCallMessageType() != SystemCallMessage::Reject)
        return false;
    const auto it = m_calls.find(record->id());
    const SystemCallMessage *before = it == m_calls.begin() ? nullptr : std::prev(it)->second;
    if (!before)
        return record->setEnding(SystemCallMessage::Ending::Unknown, -1);
    switch (before->getCallMessageType()) {
    case SystemCallMessage::Accept: {
        const QDateTime from = before->time();
        const QDateTime to = record->time();
        const qint64 seconds = from.isValid() && to.isValid() ? from.secsTo(to) : -1;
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
