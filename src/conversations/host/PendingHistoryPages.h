#pragma once

#include <QHash>

// History pages asked for and not yet come, per conversation (a dialog's peer
// id or a chat id). The server's pages name no request, but it answers a
// client's requests in order: the pages that a pane gone since still waits
// for are the next ones of its conversation, and are dropped, so a new pane of
// that conversation takes only the pages it asked for itself.
class PendingHistoryPages
{
public:
    // The open pane of the conversation asked for a page.
    void asked(int conversationId);
    // The pane of the conversation went (or starts over): the pages it still
    // waits for are nobody's.
    void paneGone(int conversationId);
    // A page of the conversation came: true when it is for the open pane,
    // false when it answers a request of a pane gone since.
    bool takePage(int conversationId);
    // The connection started over: requests of the old one are never answered.
    void clear() { m_pending.clear(); }

private:
    struct Pending
    {
        int asked = 0;
        int orphaned = 0;
    };
    QHash<int, Pending> m_pending;
};
