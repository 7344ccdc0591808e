#pragma once

#include <QHash>

#include <deque>

// History pages asked for and not yet come, per conversation (a dialog's peer
// id or a chat id), with who asked: the open pane, or the history walk of
// message search. The server's pages name no request, but it answers a
// client's requests in order, so the next page of a conversation answers
// its oldest request still waiting. Pages that a pane gone since still
// waits for are nobody's and are dropped, so a new pane of that conversation
// takes only the pages it asked for itself; a page the walk asked for never
// reaches a pane.
class PendingHistoryPages
{
public:
    enum class Owner { Pane, Walk, Nobody };

    // The open pane of the conversation asked for a page.
    void asked(int conversationId);
    // The history walk asked for a page of the conversation.
    void askedForWalk(int conversationId);
    // The pane of the conversation went (or starts over): the pages it still
    // waits for are nobody's.
    void paneGone(int conversationId);
    // A page of the conversation came: whose it is. A page nobody asked for
    // goes to the open pane, as before any request was counted.
    Owner takePage(int conversationId);
    // The connection started over: requests of the old one are never answered.
    void clear() { m_pending.clear(); }

private:
    QHash<int, std::deque<Owner>> m_pending;
};
