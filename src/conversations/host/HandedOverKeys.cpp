/*
 * Routes a hand-over event to the record it concerns and carries its keys through an asynchronous
 * unwrap. The two public methods differ in the lookup and in the form of "keys" they accept, then
 * share apply(). That picks the copies worth unwrapping, passes them to the crypto service and
 * merges the answer from a callback. m_failed links the events: the callback writes to it and a
 * later choice reads it.
 */
#include "HandedOverKeys.h"

#include "ContactList.h"
#include "ReceivedGroupKeys.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QJsonObject>
#include <QVector>

HandedOverKeys::HandedOverKeys(ContactList *store, ZK_Crypt *crypt, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_crypt(crypt)
{
}

void HandedOverKeys::applyToDialog(int from, const QJsonObject &event)
{
    if (m_store)
        apply(m_store->findUserById(from), event, true);
}

void HandedOverKeys::applyToChat(int chatId, const QJsonObject &event)
{
    if (m_store)
        apply(m_store->findChatById(chatId), event, false);
}

void HandedOverKeys::apply(ZKBaseChat *record, const QJsonObject &event, bool arrayForm)
{
    if (!record || !m_crypt)
        return;
    // What failed to unwrap is remembered per signed-in user and conversation
    // (dialogs and chats number theirs apart).
    const QString conversation = QStringLiteral("%1/%2/%3")
                                     .arg(m_store->myId())
                                     .arg(arrayForm ? QLatin1Char('d') : QLatin1Char('c'))
                                     .arg(record->id());
    // For user 7 and dialog 42 the name is "7/d/42"; the subscript creates an empty set of
    // failures on first use.
    const QList<ReceivedGroupKeys::Carried> wanted = ReceivedGroupKeys::chosen(
        event.value(QLatin1String("keys")), arrayForm, *record, m_failed[conversation]);
    if (wanted.isEmpty()) {
        Q_EMIT applied(record, false);
        return;
    }
    QVector<QByteArray> wrapped;
    wrapped.reserve(wanted.size());
    for (const ReceivedGroupKeys::Carried &entry : wanted)
        wrapped.append(entry.wrapped);
    // The record may be replaced or gone by the time the keys come.
    const QPointer<ZKBaseChat> target(record);
    // The callback owns its copy of wanted, because the answer is matched to it by position.
    m_crypt->decodeGroupKeys(wrapped, this,
                             [this, target, wanted, conversation](const QVector<QByteArray> &keys) {
                                 // Failures are noted before the record is checked, so they are
                                 // remembered even when the record is gone; applied() is not
                                 // emitted then.
                                 ReceivedGroupKeys::FailedCopies &failed = m_failed[conversation];
                                 for (int i = 0; i < wanted.size() && i < keys.size(); ++i) {
                                     if (keys.at(i).isEmpty())
                                         failed.add(wanted.at(i).version, wanted.at(i).wrapped);
                                 }
                                 if (!target)
                                     return;
                                 Q_EMIT applied(target, ReceivedGroupKeys::merge(*target, wanted, keys));
                             });
}

#include "moc_HandedOverKeys.cpp"
