/*
 * Pairs the text items of a conversation with its group keys and passes them on as a batch through
 * the caller's send. submit filters the items by author and sends at once if no key is missing;
 * otherwise the batch waits in m_waiting while the crypto service is asked. Three ways lead out of
 * the wait: the keys came, newer texts need the room, or the time ran out. All of them end in
 * release, which looks the keys up again and sends with whatever is there, so a submitted batch
 * may go out with keys missing.
 */
#include "WireIndexer.h"

#include "ContactList.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "search_live_logging.h"

#include <QSet>

WireIndexer::WireIndexer(ContactList *store, ZK_Crypt *crypt, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_crypt(crypt)
{
    m_overdue.setSingleShot(true);
    connect(&m_overdue, &QTimer::timeout, this, &WireIndexer::releaseOverdue);
}

ZKBaseChat *WireIndexer::recordOf(const ConversationRef &conversation) const
{
    if (!m_store)
        return nullptr;
    if (conversation.kind == ConversationRef::Kind::Chat)
        return m_store->findChatById(conversation.id);
    return m_store->findUserById(conversation.id);
}

// Dialogs and unknown conversations pass unchanged. The cast to ZK_Chat relies on recordOf having
// used findChatById for this kind.
QVector<WireItems::Item> WireIndexer::byMembers(const ConversationRef &conversation, const ZKBaseChat *record,
                                                const QVector<WireItems::Item> &items) const
{
    if (conversation.kind != ConversationRef::Kind::Chat || !record || !m_store)
        return items;
    QSet<int> members;
    for (const ZKModelAbstract *member : static_cast<const ZK_Chat *>(record)->members()) {
        if (member)
            members.insert(member->id());
    }
    QVector<WireItems::Item> taken;
    taken.reserve(items.size());
    int others = 0;
    for (const WireItems::Item &item : items) {
        if (members.contains(item.authorId) || m_store->isMyId(item.authorId))
            taken.append(item);
        else
            ++others;
    }
    if (others > 0)
        qCInfo(lcSearchLive) << "WireIndexer:" << others << "texts of chat" << conversation.id
                             << "name an author who is no member; not indexed";
    return taken;
}

// Unless the crypto service is vouching, the batch is left as it is and openItem skips the check
// of signed blocks. ownId is set here because the check needs it to name a dialog.
void WireIndexer::addAuthorKeys(WireItems::Batch *batch) const
{
    if (!m_crypt || !m_crypt->vouching() || !m_store)
        return;
    batch->checkSigned = true;
    batch->ownId = m_store->myId();
    for (const WireItems::Item &item : qAsConst(batch->items)) {
        if (batch->authorKeys.contains(item.authorId))
            continue;
        batch->authorKeys.insert(item.authorId,
                                 m_store->isMyId(item.authorId)
                                     ? m_crypt->ownPublicKey()
                                     : m_crypt->contactKeys()->rememberedKey(item.authorId));
    }
}

// A null record gives no keys and sets missing as soon as there is one item. Versions that were
// found are returned even when others are missing.
QHash<int, QByteArray> WireIndexer::keysFor(const ZKBaseChat *record, const QVector<WireItems::Item> &items,
                                            bool *missing)
{
    QHash<int, QByteArray> keys;
    *missing = false;
    for (const WireItems::Item &item : items) {
        if (keys.contains(item.keyVersion))
            continue;
        const QByteArray key = record ? record->groupKey(item.keyVersion) : QByteArray();
        if (key.isEmpty())
            *missing = true;
        else
            keys.insert(item.keyVersion, key);
    }
    return keys;
}

void WireIndexer::submit(const ConversationRef &conversation, const QVector<WireItems::Item> &given,
                         Send send)
{
    ZKBaseChat *record = recordOf(conversation);
    const QVector<WireItems::Item> items = byMembers(conversation, record, given);
    bool missing = false;
    WireItems::Batch batch;
    batch.conversation = conversation;
    batch.items = items;
    batch.keys = keysFor(record, items, &missing);
    addAuthorKeys(&batch);
    // Without a record there is nothing to ask a key for, so waiting would be pointless. An empty
    // batch is sent as well, since the caller's step hangs on send being called.
    if (!record || !missing || items.isEmpty()) {
        send(batch);
        return;
    }
    // Held until the keys come; one request per conversation at a time.
    releaseOldest(m_maxHeldTexts - items.size());
    // Taken only after releaseOldest, which may erase entries of m_waiting and would leave an
    // earlier reference dangling. With a limit of 10000 and 300 new texts, older batches go until
    // at most 9700 texts wait.
    QVector<Waiting> &waiting = m_waiting[conversation];
    Waiting held {items, std::move(send), ++m_lastOrder, {}};
    held.since.start();
    waiting.append(std::move(held));
    m_heldTexts += items.size();
    // A running timer was set for an earlier batch, which falls due first; releaseOverdue then
    // sets it for the next one.
    if (!m_overdue.isActive())
        m_overdue.start(m_keyWait);
    // The batch already in the list has asked for keys, and keysCame releases the whole list.
    if (waiting.size() > 1)
        return;
    // The answer can come after this object is gone, hence the guarded pointer.
    const auto done = [guard = QPointer<WireIndexer>(this), conversation] {
        if (guard)
            guard->keysCame(conversation);
    };
    // Nobody waits on these texts: the keys are unwrapped off the GUI thread.
    if (conversation.kind == ConversationRef::Kind::Chat)
        m_crypt->getChatKeyInBackground(static_cast<ZK_Chat *>(record), done, this);
    else
        m_crypt->getGroupKeyInBackground(static_cast<ZK_User *>(record), done, this);
}

// The caller must have taken held out of m_waiting already, because the texts are uncounted here.
// Keys are looked up afresh, as some may have arrived during the wait; the member filter is not
// repeated, it ran in submit.
void WireIndexer::release(const ConversationRef &conversation, const Waiting &held)
{
    m_heldTexts -= held.items.size();
    bool missing = false;
    WireItems::Batch batch;
    batch.conversation = conversation;
    batch.items = held.items;
    batch.keys = keysFor(recordOf(conversation), held.items, &missing);
    addAuthorKeys(&batch);
    if (missing)
        qCInfo(lcSearchLive) << "WireIndexer: some texts of a conversation have no key; they are not indexed";
    held.send(batch);
}

void WireIndexer::keysCame(const ConversationRef &conversation)
{
    // Taken out whole before any send runs, so that a send which submits again starts a new list
    // instead of changing the one being walked.
    const QVector<Waiting> waiting = m_waiting.take(conversation);
    for (const Waiting &held : waiting)
        release(conversation, held);
}

void WireIndexer::releaseOldest(int limit)
{
    // Batches are appended in rising order, so comparing the first of each conversation finds the
    // oldest of all. No empty list is left in m_waiting, which is what makes first() valid. A
    // negative limit counts as 0 and releases everything held.
    while (m_heldTexts > std::max(limit, 0) && !m_waiting.isEmpty()) {
        auto oldest = m_waiting.end();
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
            if (oldest == m_waiting.end() || it->first().order < oldest->first().order)
                oldest = it;
        }
        const ConversationRef conversation = oldest.key();
        const Waiting held = oldest->takeFirst();
        // The key request stays; what comes later for the conversation waits for it.
        if (oldest->isEmpty())
            m_waiting.erase(oldest);
        qCInfo(lcSearchLive) << "WireIndexer:" << m_heldTexts << "texts wait for keys; the oldest"
                             << held.items.size() << "go on without them";
        release(conversation, held);
    }
}

void WireIndexer::releaseOverdue()
{
    qint64 next = -1;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        QVector<Waiting> &waiting = it.value();
        // Copied, because the key goes away with the entry if that is erased below.
        const ConversationRef conversation = it.key();
        QVector<Waiting> overdue;
        while (!waiting.isEmpty() && waiting.first().since.hasExpired(m_keyWait))
            overdue.append(waiting.takeFirst());
        if (!waiting.isEmpty()) {
            // The shortest time left over all conversations becomes the next timeout: with a wait
            // of 60000 ms and a first batch 45000 ms old, 15000 ms remain.
            const qint64 left = m_keyWait - waiting.first().since.elapsed();
            next = next < 0 ? left : std::min(next, left);
        }
        it = waiting.isEmpty() ? m_waiting.erase(it) : std::next(it);
        for (const Waiting &held : qAsConst(overdue)) {
            qCInfo(lcSearchLive) << "WireIndexer: no key came for" << held.items.size() << "texts within"
                                 << m_keyWait << "ms; they go on without it";
            release(conversation, held);
        }
    }
    // hasExpired wants more than the wait to have passed, so a batch exactly at the limit has 0 ms
    // left; it gets 1 ms. With nothing waiting, next stays -1 and the timer rests.
    if (next >= 0)
        m_overdue.start(int(std::max<qint64>(next, 1)));
}
