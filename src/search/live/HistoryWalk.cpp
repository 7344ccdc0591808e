/*
 * Drives the paging as a small state machine around one job. advance() picks the next conversation
 * that needs work, ask() requests a page, takePage() works out the span it covers and the state
 * that follows, and pageDone() stores that state and goes on. The job's two awaiting flags keep a
 * second page from being asked for while one is on its way or being indexed. A state worked out
 * from a page reaches m_states only with the index's receipt for it, matched by ticket.
 */
#include "HistoryWalk.h"

#include "Json.h"
#include "WireItems.h"
#include "search_live_logging.h"

#include <algorithm>

namespace {

struct PageIds
{
    QVector<int> all;
    int newest = 0;
    int oldestBelow = 0; // the oldest id below before (any id when before is 0); 0: none
};

// Entries without a positive id are skipped. With before 50 and the ids 48, 49 and 52, newest is
// 52 and oldestBelow 48; with 52 alone, oldestBelow stays 0, which the caller reads as nothing
// older.
PageIds idsOf(const QJsonArray &items, int before)
{
    PageIds ids;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const int id = QuorvelCommon::Json::toIdOrZero(item.value(QLatin1String("msg_id")));
        if (id <= 0)
            continue;
        ids.all.append(id);
        ids.newest = std::max(ids.newest, id);
        if ((before == 0 || id < before) && (ids.oldestBelow == 0 || id < ids.oldestBelow))
            ids.oldestBelow = id;
    }
    return ids;
}

} // namespace

HistoryWalk::HistoryWalk(QObject *parent)
    : QObject(parent)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPause);
    connect(&m_pause, &QTimer::timeout, this, &HistoryWalk::ask);
}

void HistoryWalk::setStates(const QHash<ConversationRef, WalkState> &states)
{
    stop();
    m_states = states;
    m_order.clear();
    m_ended = false;
    emit progressChanged();
}

void HistoryWalk::start(const QVector<Conversation> &conversations)
{
    stop();
    m_lastTimes.clear();
    // A head counts as checked for one start only, as messages may have come since the last one.
    m_headChecked.clear();
    m_order.clear();
    for (const Conversation &one : conversations) {
        m_lastTimes.insert(one.conversation, one.lastMessageTime);
        m_order.append(one.conversation);
    }
    m_nextIndex = 0;
    m_running = true;
    qCInfo(lcSearchLive) << "HistoryWalk: walking" << m_order.size() << "conversations";
    emit progressChanged();
    advance();
}

// m_lastTicket is not reset, so a late receipt for a page from before the stop cannot match the
// ticket of a later job. The paused flag stays as well.
void HistoryWalk::stop()
{
    m_running = false;
    m_hasJob = false;
    m_job = {};
    m_pause.stop();
}

void HistoryWalk::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    qCInfo(lcSearchLive) << "HistoryWalk:" << (paused ? "paused" : "going on");
    // While a page or a receipt is awaited the timer is left alone: pageDone() starts it once the
    // walk is no longer paused.
    if (!paused && m_running && m_hasJob && !m_job.awaitingPage && !m_job.awaitingIndex)
        m_pause.start();
    emit progressChanged();
}

// With newestTime 500, a last message at 620 asks for the head and one at 500 does not. An unknown
// time (0) asks for it once per start, until m_headChecked holds the conversation. One not started
// yet needs no head, since its tail begins at the newest message.
bool HistoryWalk::needsHead(const ConversationRef &conversation) const
{
    const WalkState state = m_states.value(conversation);
    const qint64 last = m_lastTimes.value(conversation);
    return state.isStarted() && !m_headChecked.contains(conversation)
        && (last == 0 || last > state.newestTime);
}

bool HistoryWalk::isDone(const ConversationRef &conversation) const
{
    return m_states.value(conversation).complete && !needsHead(conversation);
}

void HistoryWalk::advance()
{
    // Passes over conversations that are complete and up to date, and stops at the first that
    // gives a job. m_nextIndex then points past that one, which again() relies on.
    while (m_running && !m_hasJob && m_nextIndex < m_order.size()) {
        const ConversationRef conversation = m_order.at(m_nextIndex++);
        const WalkState state = m_states.value(conversation);
        Job job;
        job.conversation = conversation;
        job.next = state;
        job.storeTime = m_lastTimes.value(conversation);
        if (!state.isStarted()) {
            job.phase = Phase::Tail;
            job.before = 0;
        } else if (needsHead(conversation)) {
            job.phase = Phase::Head;
            job.before = 0;
        } else if (!state.complete) {
            job.phase = Phase::Tail;
            job.before = state.coveredOldest;
        } else {
            continue;
        }
        m_job = job;
        m_hasJob = true;
    }
    if (!m_hasJob) {
        if (m_running) {
            m_running = false;
            m_ended = true;
            qCInfo(lcSearchLive) << "HistoryWalk: every conversation is walked";
        }
        emit progressChanged();
        return;
    }
    ask();
}

void HistoryWalk::ask()
{
    if (!m_running || !m_hasJob || m_paused || m_job.awaitingPage || m_job.awaitingIndex)
        return;
    // Set before the signal, so that a page handed back from within it is already accepted by
    // takePage().
    m_job.awaitingPage = true;
    emit wantPage(m_job.conversation, m_job.before, kPageSize);
}

bool HistoryWalk::takePage(const ConversationRef &conversation, const QJsonArray &items)
{
    if (!m_hasJob || !m_job.awaitingPage || conversation != m_job.conversation)
        return false;
    m_job.awaitingPage = false;
    // Only what was asked for: the page's messages before the one asked
    // before, no more of them than the page's size allows.
    const QJsonArray asked = WireItems::askedPart(items, m_job.before, kPageSize);
    const PageIds ids = idsOf(asked, m_job.before);
    const WalkState stored = m_states.value(conversation);
    WalkStep step;
    step.pageIds = ids.all;
    // The span runs from coveredFrom up to, not including, coveredTo. A page before 200 whose
    // oldest id is 120 covers 120 to 199; a newest page with the ids 251 to 350 gives coveredTo
    // 351, so that 350 is inside.
    if (ids.oldestBelow > 0) {
        step.coveredFrom = ids.oldestBelow;
        step.coveredTo = m_job.before > 0 ? m_job.before : ids.newest + 1;
    } else if (m_job.before > 0) {
        // Nothing older than before: the conversation begins there.
        step.coveredFrom = 1;
        step.coveredTo = m_job.before;
    }
    // Only the page asked for without before shows the newest id; it is kept for the later pages
    // of the head, which lie further down.
    if (m_job.before == 0 && ids.newest > 0)
        m_job.headNewest = ids.newest;
    WalkState next = m_job.next;
    bool finished = false;
    if (m_job.phase == Phase::Head) {
        // With coveredNewest 400, a page ending at 430 leaves a gap, so the next is asked before
        // 430; one ending at 390 closes it. Until then next is unchanged: moving coveredNewest
        // earlier would mark the gap as covered if the walk were cut short.
        const bool reached = ids.oldestBelow == 0 || ids.oldestBelow <= stored.coveredNewest;
        if (reached) {
            if (m_job.headNewest > next.coveredNewest)
                next.coveredNewest = m_job.headNewest;
            // Compared at the next start with the store's time of the last message.
            next.newestTime = std::max(next.newestTime, m_job.storeTime);
            m_headChecked.insert(conversation);
            if (next.complete) {
                finished = true;
            } else {
                // The head is joined but the first message was not reached before, so the same job
                // goes on backwards from the oldest covered.
                m_job.phase = Phase::Tail;
                m_job.before = next.coveredOldest;
            }
        } else {
            m_job.before = ids.oldestBelow;
        }
    } else if (ids.oldestBelow == 0) {
        next.complete = true;
        if (!next.isStarted())
            next.newestTime = m_job.storeTime;
        m_headChecked.insert(conversation);
        finished = true;
    } else {
        // The first page of a new conversation sets both ends of the range. It began at the newest
        // message, so the head is done with it.
        if (!next.isStarted()) {
            next.coveredNewest = m_job.headNewest;
            next.newestTime = m_job.storeTime;
            m_headChecked.insert(conversation);
        }
        next.coveredOldest = ids.oldestBelow;
        m_job.before = ids.oldestBelow;
    }
    m_job.next = next;
    m_job.finished = finished;
    m_job.awaitingIndex = true;
    m_job.ticket = ++m_lastTicket;
    step.ticket = m_job.ticket;
    step.state = next;
    emit pageToIndex(conversation, asked, step);
    return true;
}

void HistoryWalk::pageDone(const ConversationRef &conversation, quint64 ticket,
                           const QVector<int> &unreadable)
{
    if (!m_hasJob || !m_job.awaitingIndex || conversation != m_job.conversation || ticket != m_job.ticket)
        return;
    m_job.awaitingIndex = false;
    // The worker adds the same list to the state it stores with the page, which keeps this copy
    // equal to the one in the index.
    m_job.next.addUnreadable(unreadable);
    m_states.insert(conversation, m_job.next);
    if (m_job.finished) {
        // The job has to be gone before advance(), which takes a new one only when there is none.
        m_hasJob = false;
        m_job = {};
        emit progressChanged();
        advance();
        return;
    }
    emit progressChanged();
    if (!m_paused)
        m_pause.start();
}

void HistoryWalk::forget(const ConversationRef &conversation)
{
    m_states.remove(conversation);
    if (m_hasJob && m_job.conversation == conversation) {
        // Asked again from the newest once what is under way is done.
        m_job.next = {};
        m_job.phase = Phase::Tail;
        m_job.before = 0;
        m_job.headNewest = 0;
        // Worked out before the conversation was dropped: left true, the receipt still to come
        // would end the job instead of starting it again.
        m_job.finished = false;
        m_headChecked.remove(conversation);
    }
    emit progressChanged();
}

void HistoryWalk::again(const ConversationRef &conversation)
{
    if (m_hasJob && m_job.conversation == conversation) {
        forget(conversation);
        return;
    }
    m_states.remove(conversation);
    m_headChecked.remove(conversation);
    // Passed already in this walk: it comes again at the end.
    const int at = m_order.indexOf(conversation);
    // With the order A B C D and m_nextIndex 3, A moves to the end (B C D A) and the index drops
    // to 2, so that D is still next. A conversation not reached yet stays where it is.
    if (at >= 0 && at < m_nextIndex) {
        m_order.remove(at);
        --m_nextIndex;
        m_order.append(conversation);
    } else if (at < 0 && m_running) {
        m_order.append(conversation);
    }
    emit progressChanged();
}

HistoryWalk::Progress HistoryWalk::progress() const
{
    Progress progress;
    progress.total = m_order.size();
    // A conversation that is up to date but has unreadable texts is neither done nor pending, so
    // the two need not add up to total. One that is still pending can be in both lists.
    for (const ConversationRef &conversation : m_order) {
        const WalkState state = m_states.value(conversation);
        if (state.hasUnreadable())
            progress.unreadable.append(conversation);
        if (!isDone(conversation))
            progress.pending.append(conversation);
        else if (!state.hasUnreadable())
            ++progress.done;
    }
    progress.walking = m_running && !m_paused;
    progress.ended = m_ended;
    return progress;
}
