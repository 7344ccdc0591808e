#pragma once

#include "WireItems.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class ContactList;
class ZK_Crypt;
class ZKBaseChat;

// Puts the keys to a conversation's text items: the conversation's group keys
// of the versions the items name, asked for (once at a time per
// conversation) through the crypto service when one is missing. The batch
// then goes to send, keys included; items whose key never came are dropped
// when the index thread opens them. A conversation the store does not know
// gives a batch without keys (its step still counts for the walk). A chat's
// text counts only under an author who is a member of the chat as the store
// holds it (or the user).
//
// What waits for keys is bounded: at most kMaxHeldTexts texts in all (the
// oldest batches go on without the missing keys when more come), and no
// batch waits longer than the key wait (kKeyWaitMs): a key that never comes
// neither fills memory nor stops the history walk.
class WireIndexer : public QObject
{
    Q_OBJECT

public:
    using Send = std::function<void(const WireItems::Batch &batch)>;

    static constexpr int kMaxHeldTexts = 10000;
    static constexpr int kKeyWaitMs = 60000;

    WireIndexer(ContactList *store, ZK_Crypt *crypt, QObject *parent = nullptr);

    void submit(const ConversationRef &conversation, const QVector<WireItems::Item> &items, Send send);

    // Texts waiting for keys now.
    int heldTexts() const { return m_heldTexts; }
    // Test seams; the defaults are the constants above.
    void setMaxHeldTexts(int texts) { m_maxHeldTexts = texts; }
    void setKeyWait(int milliseconds) { m_keyWait = milliseconds; }

private:
    struct Waiting
    {
        QVector<WireItems::Item> items;
        Send send;
        quint64 order = 0;
        QElapsedTimer since;
    };

    ZKBaseChat *recordOf(const ConversationRef &conversation) const;
    QVector<WireItems::Item> byMembers(const ConversationRef &conversation, const ZKBaseChat *record,
                                       const QVector<WireItems::Item> &items) const;
    // The remembered keys of the batch's authors, for its signed texts.
    void addAuthorKeys(WireItems::Batch *batch) const;
    static QHash<int, QByteArray> keysFor(const ZKBaseChat *record, const QVector<WireItems::Item> &items,
                                          bool *missing);
    void keysCame(const ConversationRef &conversation);
    // The held batch goes on with the keys there are.
    void release(const ConversationRef &conversation, const Waiting &held);
    // Releases the oldest held batches until at most limit texts wait.
    void releaseOldest(int limit);
    void releaseOverdue();

    QPointer<ContactList> m_store;
    ZK_Crypt *m_crypt;
    QHash<ConversationRef, QVector<Waiting>> m_waiting;
    int m_heldTexts = 0;
    quint64 m_lastOrder = 0;
    int m_maxHeldTexts = kMaxHeldTexts;
    int m_keyWait = kKeyWaitMs;
    QTimer m_overdue;
};
