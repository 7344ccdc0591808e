#pragma once

#include "WireItems.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class ContactList;
class ZK_Crypt;
class ZKBaseChat;

// Puts the keys to a conversation's text items: the conversation's group keys
// of the versions the items name, asked for (once at a time per
// conversation) through the crypto service when one is missing. The batch
// then goes to send, keys included; items whose key never came are dropped
// when the index thread opens them. A conversation the store does not know
// gives a batch without keys (its step still counts for the walk).
class WireIndexer : public QObject
{
    Q_OBJECT

public:
    using Send = std::function<void(const WireItems::Batch &batch)>;

    WireIndexer(ContactList *store, ZK_Crypt *crypt, QObject *parent = nullptr);

    void submit(const ConversationRef &conversation, const QVector<WireItems::Item> &items, Send send);

private:
    struct Waiting
    {
        QVector<WireItems::Item> items;
        Send send;
    };

    ZKBaseChat *recordOf(const ConversationRef &conversation) const;
    static QHash<int, QByteArray> keysFor(const ZKBaseChat *record, const QVector<WireItems::Item> &items,
                                          bool *missing);
    void keysCame(const ConversationRef &conversation);

    QPointer<ContactList> m_store;
    ZK_Crypt *m_crypt;
    QHash<ConversationRef, QVector<Waiting>> m_waiting;
};
