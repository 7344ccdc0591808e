#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

#include <functional>

// The values the message index takes and gives: which conversation, which
// message, and where a query matched its text.

// A dialog (named by the other person's id, the own id for the dialog with
// oneself) or a group chat (named by its id).
struct ConversationRef
{
    enum class Kind : quint8 { Dialog = 1, Chat = 2 };

    Kind kind = Kind::Dialog;
    int id = 0;

    bool isValid() const { return id > 0; }
    bool operator==(const ConversationRef &other) const { return kind == other.kind && id == other.id; }
    bool operator!=(const ConversationRef &other) const { return !(*this == other); }
};

inline uint qHash(const ConversationRef &conversation, uint seed = 0)
{
    return ::qHash((quint64(conversation.kind) << 32) | quint32(conversation.id), seed);
}

// One text message as the index keeps it.
struct IndexedMessage
{
    ConversationRef conversation;
    int messageId = 0;
    int authorId = 0;
    qint64 time = 0; // seconds since the epoch, as the server stamped it
    QString text;
};

// A span of a text, in UTF-16 code units.
struct TextRange
{
    int start = 0;
    int length = 0;

    bool operator==(const TextRange &other) const { return start == other.start && length == other.length; }
};

// A message a query found, with every place in its text that matched.
struct SearchHit
{
    IndexedMessage message;
    QVector<TextRange> marks;
};

// Which messages a query looks at: all of them, or one conversation's.
struct SearchScope
{
    ConversationRef conversation; // invalid: every conversation

    static SearchScope everywhere() { return {}; }
    static SearchScope within(const ConversationRef &conversation) { return {conversation}; }
    bool isEverywhere() const { return !conversation.isValid(); }
};

Q_DECLARE_METATYPE(ConversationRef)
Q_DECLARE_METATYPE(IndexedMessage)
Q_DECLARE_METATYPE(SearchHit)
