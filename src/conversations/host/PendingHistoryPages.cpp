#include "PendingHistoryPages.h"

void PendingHistoryPages::asked(int conversationId)
{
    ++m_pending[conversationId].asked;
}

void PendingHistoryPages::paneGone(int conversationId)
{
    const auto it = m_pending.find(conversationId);
    if (it == m_pending.end())
        return;
    it->orphaned += it->asked;
    it->asked = 0;
    if (it->orphaned == 0)
        m_pending.erase(it);
}

bool PendingHistoryPages::takePage(int conversationId)
{
    const auto it = m_pending.find(conversationId);
    if (it == m_pending.end())
        return true;
    bool forOpenPane = true;
    if (it->orphaned > 0) {
        --it->orphaned;
        forOpenPane = false;
    } else if (it->asked > 0) {
        --it->asked;
    }
    if (it->asked == 0 && it->orphaned == 0)
        m_pending.erase(it);
    return forOpenPane;
}
