#include "WireIndexer.h"

#include "ContactList.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "search_live_logging.h"

WireIndexer::WireIndexer(ContactList *store, ZK_Crypt *crypt, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_crypt(crypt)
{
}

ZKBaseChat *WireIndexer::recordOf(const ConversationRef &conversation) const
{
    if (!m_store)
        return nullptr;
    if (conversation.kind == ConversationRef::Kind::Chat)
        return m_store->findChatById(conversation.id);
    return m_store->findUserById(conversation.id);
}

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

void WireIndexer::submit(const ConversationRef &conversation, const QVector<WireItems::Item> &items,
                         Send send)
{
    ZKBaseChat *record = recordOf(conversation);
    bool missing = false;
    WireItems::Batch batch {conversation, items, keysFor(record, items, &missing)};
    if (!record || !missing || items.isEmpty()) {
        send(batch);
        return;
    }
    // Held until the keys come; one request per conversation at a time.
    QVector<Waiting> &waiting = m_waiting[conversation];
    waiting.append({items, std::move(send)});
    if (waiting.size() > 1)
        return;
    const auto done = [guard = QPointer<WireIndexer>(this), conversation] {
        if (guard)
            guard->keysCame(conversation);
    };
    if (conversation.kind == ConversationRef::Kind::Chat)
        m_crypt->getChatKey(static_cast<ZK_Chat *>(record), done, this);
    else
        m_crypt->getGroupKey(static_cast<ZK_User *>(record), done, this);
}

void WireIndexer::keysCame(const ConversationRef &conversation)
{
    const QVector<Waiting> waiting = m_waiting.take(conversation);
    const ZKBaseChat *record = recordOf(conversation);
    for (const Waiting &held : waiting) {
        bool missing = false;
        const WireItems::Batch batch {conversation, held.items, keysFor(record, held.items, &missing)};
        if (missing)
            qCInfo(lcSearchLive)
                << "WireIndexer: some texts of a conversation have no key; they are not indexed";
        held.send(batch);
    }
}
