/*
 * Serves four commands on a one-to-one dialog. Each handler reads the other party's id, checks the
 * request, changes the message store or the dialog keys and then delivers events to the users
 * concerned. A refused request is logged and gets no reply, and handle still returns true for it,
 * since its result only tells whether the command belongs here.
 */
#include "DialogCommands.h"

#include "Connection.h"
#include "TestServer.h"
#include "WireValue.h"
#include "support_logging.h"

namespace TestSupport {

DialogCommands::DialogCommands(TestServer &server)
    : m_server(server)
{
}

bool DialogCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (command == QLatin1String("removeDialogMsgById"))
        removeMessage(connection, json);
    else if (command == QLatin1String("deleteHistory"))
        deleteHistory(connection, json);
    else if (command == QLatin1String("requestDialogGKs"))
        requestKeys(connection, json);
    else if (command == QLatin1String("sendGKtoUser"))
        handOverKeys(connection, json);
    else
        return false;
    return true;
}

bool DialogCommands::isPeer(const Connection &connection, int otherId) const
{
    // The requester's own id is refused, because keys are asked of and handed to somebody else.
    return otherId != connection.userId && m_server.organisation().userById(otherId);
}

void DialogCommands::removeMessage(Connection &connection, const QJsonObject &json)
{
    const int other = wireInt(json.value("to"));
    const int id = wireInt(json.value("msg_id"));
    StoredMessage removed;
    if (!m_server.messages().removeDialogMessage(id, connection.userId, &removed)
        || (removed.from != other && removed.to != other)) {
        qCWarning(lcTestServer) << "user" << connection.userId << "may not remove message" << id;
        return;
    }
    // Here "from" is the user who removed the message, who need not be its author.
    const QJsonObject event {
        {"command", "remove_dialog_msg_by_id"}, {"msg_id", id}, {"from", connection.userId}, {"to", other}};
    m_server.deliver(connection.userId, event);
    // In a dialog with oneself both ids are equal and one event is enough.
    if (other != connection.userId)
        m_server.deliver(other, event);
}

void DialogCommands::deleteHistory(Connection &connection, const QJsonObject &json)
{
    const int other = wireInt(json.value("user_id"));
    // Unlike the key commands this one does not use isPeer, so users can also clear the dialog
    // with themselves.
    if (!m_server.organisation().userById(other)) {
        qCWarning(lcTestServer) << "no dialog of" << connection.userId << "with" << other;
        return;
    }
    m_server.messages().clearDialogFor(connection.userId, other);
    // Both sides get the same event: when user 3 clears the dialog with user 5, each reads "from"
    // 3 and "user_id" 5, and can tell from that whose history went.
    const QJsonObject event {{"command", "history_deleted"}, {"from", connection.userId}, {"user_id", other}};
    m_server.deliver(connection.userId, event);
    if (other != connection.userId)
        m_server.deliver(other, event);
}

void DialogCommands::requestKeys(Connection &connection, const QJsonObject &json)
{
    const int other = wireInt(json.value("user_id"));
    if (!isPeer(connection, other)) {
        qCWarning(lcTestServer) << "user" << connection.userId << "asked keys of no dialog with" << other;
        return;
    }
    // The request is stored as an item of the dialog as well as delivered, so it has a place among
    // the dialog's messages.
    const StoredMessage request
        = m_server.messages().addRawDialogItem(connection.userId, other, {{"type", "gk_request"}});
    QJsonObject event = MessageStore::item(request, other);
    event.insert("command", "dialog_gk_request");
    // Only the peer is told; the requester gets no event for the request.
    m_server.deliver(other, event);
}

void DialogCommands::handOverKeys(Connection &connection, const QJsonObject &json)
{
    const int recipient = wireInt(json.value("to"));
    const QJsonObject keys = json.value("u_keys").toObject();
    if (!isPeer(connection, recipient)) {
        qCWarning(lcTestServer) << "user" << connection.userId << "handed keys to no dialog with"
                                << recipient;
        return;
    }
    // Only versions the giver holds a copy of, and only the recipient's copy.
    Organisation &organisation = m_server.organisation();
    // Read once before the loop, so the copies stored below do not affect which versions the giver
    // is found to hold.
    const QMap<int, KeyVersion> held = organisation.dialogKeys(connection.userId, recipient);
    // The recipient's event carries the copies it was handed, as a hand-over
    // is read: {"<version>": {"date", "key"}}.
    QJsonObject handed;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        bool isNumber = false;
        const int version = it.key().toInt(&isNumber);
        const QByteArray copy = it.value().toObject().value("key").toString().toLatin1();
        // A key that is no number converts to 0, which is also a real version, so isNumber has to
        // be tested. A version the dialog lacks yields a default entry without a copy for the
        // giver and is refused too.
        if (!isNumber || copy.isEmpty() || !held.value(version).copies.contains(connection.userId)) {
            qCWarning(lcTestServer) << "key version" << it.key() << "refused from" << connection.userId;
            // One refused version does not stop the others from being handed over.
            continue;
        }
        organisation.setDialogKeyCopy(connection.userId, recipient, version, recipient, copy);
        // The name is written from the parsed number, so "07" is handed on as "7". The date is
        // that of the existing version, not the time of the hand-over.
        handed.insert(QString::number(version),
                      QJsonObject {{"date", held.value(version).date.toSecsSinceEpoch()},
                                   {"key", QString::fromLatin1(copy)}});
    }
    const StoredMessage handOver
        = m_server.messages().addRawDialogItem(connection.userId, recipient, {{"type", "gk_sent"}});
    for (const int userId : {connection.userId, recipient}) {
        QJsonObject event = MessageStore::item(handOver, userId);
        event.insert("command", "gk_sent");
        // The giver's event only confirms the hand-over; the copies are wrapped for the recipient
        // and go to no one else.
        if (userId == recipient)
            event.insert("keys", handed);
        m_server.deliver(userId, event);
    }
}

} // namespace TestSupport
