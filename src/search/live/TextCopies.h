#pragma once

#include "SearchTypes.h"
#include "WireItems.h"

#include <QHash>

// Copies of one text that the server hands out again under new ids: the same
// conversation, author, second, key version and ciphertext as a text indexed
// before under another id. A copy is not indexed, so what the server resends
// adds nothing to the index. The texts indexed in this session are
// remembered (a 64-bit digest each, never the text), at most kRemembered of
// them; past that it starts over. Two texts a person really sent alike in
// the same second are one text to search: one of them is found.
// Index thread.
class TextCopies
{
public:
    static constexpr int kRemembered = 100000;

    // True when the item is a copy of a text indexed under another id.
    bool isCopy(const ConversationRef &conversation, const WireItems::Item &item) const;
    void indexed(const ConversationRef &conversation, const WireItems::Item &item);
    void removed(const ConversationRef &conversation, int messageId);
    void removedConversation(const ConversationRef &conversation);
    void clear();
    int size() const { return m_count; }

private:
    static quint64 digestOf(const WireItems::Item &item);

    QHash<ConversationRef, QHash<quint64, int>> m_texts; // digest -> message id
    int m_count = 0;
};
