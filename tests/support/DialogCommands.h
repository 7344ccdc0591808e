#pragma once

#include <QJsonObject>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;

// What a dialog's parties do to the dialog beyond sending messages: remove a
// message, delete the history on their side, ask the other party for the
// dialog's keys and hand keys over. Only the two parties of a dialog act on it.
class DialogCommands
{
public:
    explicit DialogCommands(TestServer &server);

    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

private:
    // "removeDialogMsgById" {"to", "msg_id"}: gone for both, "remove_dialog_msg_by_id" to both.
    void removeMessage(Connection &connection, const QJsonObject &json);
    // "deleteHistory" {"user_id"}: gone from the requester's pages, "history_deleted" to both.
    void deleteHistory(Connection &connection, const QJsonObject &json);
    // "requestDialogGKs" {"user_id"}: a "gk_request" item of the dialog, "dialog_gk_request" to the peer.
    void requestKeys(Connection &connection, const QJsonObject &json);
    // "sendGKtoUser" {"to", "u_keys"}: the recipient's copies stored by version,
    // a "gk_sent" item to both and the recipient's new "group_key" table.
    void handOverKeys(Connection &connection, const QJsonObject &json);
    // The other user of a dialog, when it exists and is not the requester.
    bool isPeer(const Connection &connection, int otherId) const;

    TestServer &m_server;
};

} // namespace TestSupport
