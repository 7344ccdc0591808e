/*
 * Keeps one first-in, first-out queue of askers per conversation, so that each arriving page is
 * matched to the oldest request.
 */
#include "PendingHistoryPages.h"

#include <algorithm>

void PendingHistoryPages::asked(int conversationId)
{
    m_pending[conversationId].push_back(Owner::Pane);
}

void PendingHistoryPages::askedForWalk(int conversationId)
{
    m_pending[conversationId].push_back(Owner::Walk);
}

void PendingHistoryPages::paneGone(int conversationId)
{
    const auto it = m_pending.find(conversationId);
    if (it == m_pending.end())
        return;
    // Entries are renamed, not removed, to keep later answers aligned: Pane, Walk, Pane becomes
    // Nobody, Walk, Nobody.
    std::replace(it->begin(), it->end(), Owner::Pane, Owner::Nobody);
}

PendingHistoryPages::Owner PendingHistoryPages::takePage(int conversationId)
{
    const auto it = m_pending.find(conversationId);
    if (it == m_pending.end() || it->empty())
        return Owner::Pane;
    const Owner owner = it->front();
    it->pop_front();
    if (it->empty())
        m_pending.erase(it);
    return owner;
}
