#pragma once

#include "SearchTypes.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QVector>

// Removals (a message, or a conversation cleared, left or removed) that come
// while the index is opening or being built again: kept, and applied once it
// is open, so that a text removed on the server does not stay in the index
// for want of the index being open at that moment. At most kMaxMessages
// messages are kept per conversation; past that the whole conversation is
// removed from the index instead and walked again, which leaves out
// everything the server no longer holds.
class HeldRemovals
{
public:
    static constexpr int kMaxMessages = 10000;

    struct Taken
    {
        QVector<ConversationRef> conversations;
        QVector<QPair<ConversationRef, int>> messages;
    };

    void message(const ConversationRef &conversation, int messageId);
    void conversation(const ConversationRef &conversation);
    // Everything kept, the conversations first; nothing is kept after.
    Taken take();
    bool isEmpty() const { return m_messages.isEmpty() && m_conversations.isEmpty(); }
    void clear();

private:
    QHash<ConversationRef, QSet<int>> m_messages;
    QSet<ConversationRef> m_conversations;
};
