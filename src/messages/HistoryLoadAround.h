#pragma once

#include "ReplyQuote.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>

class ChatModel;

// Brings one message of a conversation into its history: the pane's older
// pages are asked for, one after another, until the model holds the message.
// The pages are the pane's own (it keeps its usual road of requests, read
// marks and catch-up), so once there, scrolling up and down works as usual.
//
// The message is not there when the history's start is reached, when paging
// stops (an undecryptable page), or when the model holds an older message
// but not this one (it was removed): notFound then.
//
// A reply's quote names its message by author, minute and text, not by id:
// seekQuoted() pages back the same way until a message of that author and
// minute is held (the one with the quoted text when there are several),
// then seeks it as above; quoteNotFound once the history held is older than
// that minute without it.
//
// Opens a conversation at a search hit (the Chats search and the find bar of
// an open conversation). The pane calls pageApplied() after each page it took.
// Opening at the first unread message, before the history's first page
// shows, is HistoryOpening's (src/conversations/common).
class HistoryLoadAround : public QObject
{
    Q_OBJECT

public:
    // How long the page before a found message is waited for before it is shown without it.
    static constexpr int kContextWait = 3000;

    // askOlder: asks the pane for its next older page (nothing when it may not).
    HistoryLoadAround(ChatModel *model, std::function<void()> askOlder, QObject *parent = nullptr);

    // Seeks the message (a new seek replaces one under way).
    void seek(int messageId);
    // Seeks the message the quote of the reply `replyId` (written at replyTime) answers.
    void seekQuoted(const ReplyQuote &quote, int replyId, const QDateTime &replyTime);
    // The same for a reply the history holds; false when it holds no reply of that id.
    bool seekQuoteOf(int replyId);
    void cancel();
    bool isSeeking() const { return m_target > 0 || m_context > 0 || m_quoteReply != 0; }
    int target() const { return m_target; }
    // A page went into the model (or the history's end came).
    void pageApplied();

Q_SIGNALS:
    void found(int messageId);
    void notFound(int messageId);
    // The message the quote of that reply answers is not in the history.
    void quoteNotFound(int replyId);

private:
    // True when the seek ended (found or not found).
    bool settle();
    // The quoted message among those held; 0 while none is. exact: its text is the quoted one.
    int quotedHeld(bool *exact) const;
    // True when the quote's seek ended (its message found and sought, or not found).
    bool settleQuote();

    QPointer<ChatModel> m_model;
    std::function<void()> m_askOlder;
    int m_target = 0;
    int m_context = 0; // found; shown once the page before it is in
    // The reply whose quote is sought (0: none), and the minute it names.
    int m_quoteReply = 0;
    ReplyQuote m_quote;
    QDateTime m_quoteMinute;
};
