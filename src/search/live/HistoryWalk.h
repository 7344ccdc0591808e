#pragma once

#include "SearchExchange.h"
#include "WalkState.h"

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QTimer>
#include <QVector>

// The walk back through every conversation's history, so that the index
// holds all of it. One conversation at a time, most recent first, one page
// request at a time: the next is asked kPause after the index took the last
// one. Nothing is asked while paused (a call runs) or while the link is down.
//
// Per conversation, at every start (a sign-in): when messages came since the
// newest one covered, pages from the newest down to the covered range (the
// head); then, until the first message, pages further back from the oldest
// covered (the tail). The state moves with each page, in the index's
// transaction of that page (see WalkState); the head's only once it reached
// the covered range, so a walk cut short starts that part again.
//
// It asks through wantPage and is handed the pages it asked for (takePage)
// and the index's receipt of each (pageDone); it never talks to the server.
class HistoryWalk : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 100;
    static constexpr int kPause = 60;

    struct Progress
    {
        // Conversations walked to their first message, up to date, every text seen opened.
        int done = 0;
        int total = 0;
        bool walking = false;
        // A walk went through every conversation since the index's states were
        // set (at its opening; before the first walk begins nothing is done yet).
        bool ended = false;
        // Not walked to their first message or not up to date yet.
        QVector<ConversationRef> pending;
        // Walked, but with texts that could not be opened (no key for them).
        QVector<ConversationRef> unreadable;
    };

    // A conversation to walk and the time of its last message (0: unknown).
    struct Conversation
    {
        ConversationRef conversation;
        qint64 lastMessageTime = 0;
    };

    explicit HistoryWalk(QObject *parent = nullptr);

    void setPause(int milliseconds) { m_pause.setInterval(milliseconds); }

    // The states the index holds (at its opening).
    void setStates(const QHash<ConversationRef, WalkState> &states);
    // Starts over with these conversations.
    void start(const QVector<Conversation> &conversations);
    // Nothing more is asked; a page asked for is no longer awaited.
    void stop();
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }

    // False when the walk does not wait for a page of the conversation.
    bool takePage(const ConversationRef &conversation, const QJsonArray &items);
    void pageDone(const ConversationRef &conversation, quint64 ticket, const QVector<int> &unreadable = {});
    // The index dropped the conversation (cleared, removed): walked again from the newest.
    void forget(const ConversationRef &conversation);
    // Keys came for texts the walk could not open: the conversation is walked
    // again from the newest (what the index holds stays), in this walk when
    // it runs, else in the next one.
    void again(const ConversationRef &conversation);

    Progress progress() const;
    WalkState stateOf(const ConversationRef &conversation) const { return m_states.value(conversation); }

Q_SIGNALS:
    // beforeId 0: the newest page.
    void wantPage(const ConversationRef &conversation, int beforeId, int count);
    void pageToIndex(const ConversationRef &conversation, const QJsonArray &items, const WalkStep &step);
    void progressChanged();

private:
    enum class Phase { Head, Tail };
    struct Job
    {
        ConversationRef conversation;
        Phase phase = Phase::Tail;
        int before = 0;
        int headNewest = 0;
        qint64 storeTime = 0; // the store's time of the conversation's last message at the start
        bool awaitingPage = false;
        bool awaitingIndex = false;
        bool finished = false; // after the page being indexed
        quint64 ticket = 0;
        WalkState next;
    };

    // What the conversation needs this session: nothing, the head, or the tail.
    bool needsHead(const ConversationRef &conversation) const;
    bool isDone(const ConversationRef &conversation) const;
    void advance();
    void ask();

    QHash<ConversationRef, WalkState> m_states;
    QHash<ConversationRef, qint64> m_lastTimes;
    // Conversations whose head this start has walked.
    QSet<ConversationRef> m_headChecked;
    QVector<ConversationRef> m_order;
    int m_nextIndex = 0;
    Job m_job;
    bool m_hasJob = false;
    bool m_running = false;
    bool m_ended = false;
    bool m_paused = false;
    quint64 m_lastTicket = 0;
    QTimer m_pause;
};
