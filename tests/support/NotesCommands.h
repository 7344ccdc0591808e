#pragma once

#include <QJsonObject>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;
class NotesVault;

// The notes vault's commands, each for the signed-in user's own vault only:
// the folder records ("getNode", "changeNode", answered with "value" and
// "status") and the per-node commands of the request envelope ("get_note_tree",
// "get_note", "add_note", "save_note", "delete_note", "update_display_info",
// "share_note", "get_shared", "get_root", "delete_all_nodes").
class NotesCommands
{
public:
    // Error codes of the notes module.
    static constexpr int kInvalidNoteId = 10000;
    static constexpr int kInvalidNoteValue = 10003;
    static constexpr int kInvalidNoteInfo = 10004;
    static constexpr int kInvalidNoteKey = 10005;
    static constexpr int kNoteNotFound = 10008;

    NotesCommands(TestServer &server, NotesVault &vault);

    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

private:
    void getNode(Connection &connection, const QJsonObject &json);
    void changeNode(Connection &connection, const QJsonObject &json);
    void envelope(Connection &connection, const QString &command, const QJsonObject &json);
    void reply(Connection &connection, const QString &command, const QJsonObject &json,
               const QJsonValue &payload);
    void refuse(Connection &connection, const QString &command, const QJsonObject &json, int code,
                const QString &text);

    TestServer &m_server;
    NotesVault &m_vault;
};

} // namespace TestSupport
