/*
 * Handles the reveal of a self-destructing message: the store starts it, then reader and author
 * each get the item built from their own side.
 */
#include "SelfDestructCommands.h"

#include "Connection.h"
#include "TestServer.h"
#include "WireValue.h"
#include "support_logging.h"

namespace TestSupport {

void revealSelfDestructing(TestServer &server, Connection &connection, const QJsonObject &json)
{
    const int sender = wireInt(json.value("to"));
    const StoredMessage *message
        = server.messages().startSelfDestruct(wireInt(json.value("msg_id")), connection.userId);
    if (!message || message->from != sender) {
        qCWarning(lcTestServer) << "user" << connection.userId << "may not reveal message"
                                << json.value("msg_id");
        return;
    }
    // Both items are built from this copy, so the second does not depend on the store's pointer
    // staying valid through the first delivery.
    const StoredMessage copy = *message;
    QJsonObject reader = MessageStore::item(copy, copy.to);
    reader.insert("command", "newmsg_sd_text");
    server.deliver(copy.to, reader);
    QJsonObject author = MessageStore::item(copy, copy.from);
    author.insert("command", "msg_sd_started");
    server.deliver(copy.from, author);
}

} // namespace TestSupport
