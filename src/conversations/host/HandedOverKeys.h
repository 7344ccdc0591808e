#pragma once

#include "ReceivedGroupKeys.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class ContactList;
class QJsonObject;
class ZKBaseChat;
class ZK_Crypt;

// Group keys handed over to the user, applied without the GUI waiting: the
// versions of a "gk_sent" or "chat_gk_sent" that could add to the
// conversation (ReceivedGroupKeys says which, and bounds them) are unwrapped
// on the crypto service's worker, then merged into the conversation's record
// if the record is still there. Hand-overs finish in the order they came. A
// copy that did not unwrap is not tried again while this object lives (the
// host's, for the session).
// Made by the conversation host, which rebuilds an open page on applied().
class HandedOverKeys : public QObject
{
    Q_OBJECT

public:
    HandedOverKeys(ContactList *store, ZK_Crypt *crypt, QObject *parent = nullptr);

    // A "gk_sent" to the user from the contact `from`.
    void applyToDialog(int from, const QJsonObject &event);
    // A "chat_gk_sent" to the user in the chat `chatId`.
    void applyToChat(int chatId, const QJsonObject &event);

Q_SIGNALS:
    // One hand-over is done (at once when it had nothing to unwrap): changed
    // when a version of the record became readable.
    void applied(ZKBaseChat *record, bool changed);

private:
    void apply(ZKBaseChat *record, const QJsonObject &event, bool arrayForm);

    QPointer<ContactList> m_store;
    QPointer<ZK_Crypt> m_crypt;
    QHash<QString, ReceivedGroupKeys::FailedCopies> m_failed;
};
