/*
 * Gathers removals into two containers that never name the same conversation: single message ids
 * per conversation, and whole conversations, which replace their ids. take() hands both over and
 * leaves the object empty.
 */
#include "HeldRemovals.h"

#include "search_live_logging.h"

void HeldRemovals::message(const ConversationRef &conversation, int messageId)
{
    if (!conversation.isValid() || messageId <= 0 || m_conversations.contains(conversation))
        return;
    QSet<int> &ids = m_messages[conversation];
    ids.insert(messageId);
    // A repeated id does not grow the set, so only the 10001st different one tips it.
    if (ids.size() > kMaxMessages) {
        qCInfo(lcSearchLive) << "HeldRemovals: more than" << kMaxMessages
                             << "removals of one conversation wait; it is removed whole and walked again";
        // This erases the entry ids refers to, so ids must not be used after it.
        this->conversation(conversation);
    }
}

void HeldRemovals::conversation(const ConversationRef &conversation)
{
    if (!conversation.isValid())
        return;
    m_messages.remove(conversation);
    m_conversations.insert(conversation);
}

HeldRemovals::Taken HeldRemovals::take()
{
    Taken taken;
    for (const ConversationRef &conversation : qAsConst(m_conversations))
        taken.conversations.append(conversation);
    for (auto it = m_messages.cbegin(); it != m_messages.cend(); ++it) {
        for (const int id : it.value())
            taken.messages.append({it.key(), id});
    }
    clear();
    return taken;
}

void HeldRemovals::clear()
{
    m_messages.clear();
    m_conversations.clear();
}
