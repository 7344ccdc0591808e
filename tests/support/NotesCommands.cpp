/*
 * Answers the notes commands of a signed-in connection from that user's part of the vault.
 * handle() sends the two folder-record commands to their own methods and the listed per-node
 * commands to envelope(), which first serves those that need no existing node and then looks up
 * the node for the rest. Requests are checked for shape only; keys and texts are stored and
 * returned as they came. Replies repeat the command and the request's actionId, so a client can
 * match them to what it asked.
 */
#include "NotesCommands.h"

#include "Connection.h"
#include "NotesVault.h"
#include "TestServer.h"
#include "WireValue.h"

#include <QJsonArray>

namespace TestSupport {

namespace {

// handle() passes on only the names listed here, so a new per-node command needs an entry as well
// as a branch in envelope().
const QStringList kEnvelopeCommands {
    "get_note_tree",       "get_note",   "add_note",   "save_note", "delete_note",
    "update_display_info", "share_note", "get_shared", "get_root",  "delete_all_nodes"};

bool isNonEmptyString(const QJsonValue &value)
{
    return value.isString() && !value.toString().isEmpty();
}

// A node JSON as a client sends it: wrapped key, its version and the title blob.
bool readNode(const QJsonObject &json, NotesVault::NodeRecord &node)
{
    // isDouble() is true for any JSON number, so a version sent as text is refused. The checks
    // come before the first assignment, which leaves node untouched on failure. "value" is not
    // checked: add_note may leave it out, and save_note tests it itself.
    if (!isNonEmptyString(json.value("key")) || !json.value("key_version").isDouble()
        || !isNonEmptyString(json.value("display_info")))
        return false;
    node.parentId = wireInt(json.value("parent_id"));
    node.key = json.value("key").toString();
    node.keyVersion = json.value("key_version").toInt();
    node.displayInfo = json.value("display_info").toString();
    node.value = json.value("value").toString();
    return true;
}

// The tree listing leaves the value out; get_note asks for it.
QJsonObject nodeJson(const NotesVault::NodeRecord &node, bool withValue)
{
    QJsonObject json {{"id", node.id},
                      {"parent_id", node.parentId},
                      {"key", node.key},
                      {"key_version", node.keyVersion},
                      {"display_info", node.displayInfo},
                      {"version", node.version}};
    if (withValue)
        json.insert("value", node.value);
    return json;
}

} // namespace

NotesCommands::NotesCommands(TestServer &server, NotesVault &vault)
    : m_server(server)
    , m_vault(vault)
{
}

// False means the command is not one of these and no reply was sent. A refused request still
// returns true, because the error reply has gone out.
bool NotesCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    // The router lets only signed-in connections get here; the vault is the
    // connection's own user's.
    if (connection.userId == 0)
        return false;
    if (command == QLatin1String("getNode"))
        getNode(connection, json);
    else if (command == QLatin1String("changeNode"))
        changeNode(connection, json);
    else if (kEnvelopeCommands.contains(command))
        envelope(connection, command, json);
    else
        return false;
    return true;
}

void NotesCommands::getNode(Connection &connection, const QJsonObject &json)
{
    QJsonObject reply {{"command", "getNode"}, {"actionId", json.value("actionId")}};
    const QJsonValue key = json.value("key");
    if (!isNonEmptyString(key)) {
        reply.insert("status", "error");
        reply.insert("error_code", kInvalidNoteKey);
        reply.insert("error", "Invalid note key");
        m_server.send(connection, reply);
        return;
    }
    reply.insert("status", "ok");
    // An absent record is not an error: the reply is "ok" without "value", which lets the client
    // tell it from a stored empty text.
    if (m_vault.hasRecord(connection.userId, key.toString()))
        reply.insert("value", m_vault.record(connection.userId, key.toString()));
    m_server.send(connection, reply);
}

void NotesCommands::changeNode(Connection &connection, const QJsonObject &json)
{
    QJsonObject reply {{"command", "changeNode"}, {"actionId", json.value("actionId")}};
    // All entries or none: one bad entry refuses the whole request.
    QMap<QString, QString> entries;
    const QJsonValue update = json.value("update");
    // An update that is missing, not an array or empty is refused, and so is any request that
    // carries "delete", whatever its value.
    bool valid = update.isArray() && !update.toArray().isEmpty() && !json.contains("delete");
    for (const QJsonValue &element : update.toArray()) {
        const QJsonObject entry = element.toObject();
        // The size test refuses extra members: {"key": "a", "value": "b", "x": 1} has three and
        // fails. An empty value is allowed, an empty key is not.
        if (!element.isObject() || !isNonEmptyString(entry.value("key")) || !entry.value("value").isString()
            || entry.size() != 2) {
            valid = false;
            break;
        }
        // When a key occurs twice in one request, the later value replaces the earlier one.
        entries.insert(entry.value("key").toString(), entry.value("value").toString());
    }
    if (!valid) {
        reply.insert("status", "error");
        reply.insert("error_code", kInvalidNoteValue);
        reply.insert("error", "Invalid note value");
        m_server.send(connection, reply);
        return;
    }
    // Reached only when every entry has passed, so a refused request changes nothing in the vault.
    m_vault.storeRecords(connection.userId, entries);
    reply.insert("status", "ok");
    m_server.send(connection, reply);
}

void NotesCommands::envelope(Connection &connection, const QString &command, const QJsonObject &json)
{
    const int userId = connection.userId;
    if (command == QLatin1String("get_note_tree")) {
        QJsonArray nodes;
        for (const NotesVault::NodeRecord &node : m_vault.nodes(userId))
            nodes.append(nodeJson(node, false));
        reply(connection, command, json, nodes);
        return;
    }
    if (command == QLatin1String("get_shared") || command == QLatin1String("get_root")) {
        // Nothing is ever shared in this vault, so both answer with an empty list.
        reply(connection, command, json, QJsonArray());
        return;
    }
    if (command == QLatin1String("delete_all_nodes")) {
        // clear() drops the user's folder records together with the nodes.
        m_vault.clear(userId);
        reply(connection, command, json, QJsonObject());
        return;
    }
    if (command == QLatin1String("add_note")) {
        NotesVault::NodeRecord node;
        if (!readNode(json, node)) {
            refuse(connection, command, json, kInvalidNoteInfo, "Invalid note info");
            return;
        }
        // A parent id of 0 or less is accepted without a lookup, as a note at the top level. A
        // positive one must name a node of the same user.
        if (node.parentId > 0 && !m_vault.node(userId, node.parentId)) {
            refuse(connection, command, json, kNoteNotFound, "Note not found");
            return;
        }
        // The vault assigns the id and sets the version to 1; readNode() takes neither from the
        // request.
        const int id = m_vault.addNode(userId, node);
        reply(connection, command, json, QJsonObject {{"id", id}});
        return;
    }
    // The rest name one node of the user's own.
    const QJsonValue idValue = json.value("id");
    if (!idValue.isDouble()) {
        refuse(connection, command, json, kInvalidNoteId, "Invalid note id value");
        return;
    }
    // toInt() gives 0 for a fraction such as 1.5, and as ids start at 1 the lookup then ends in
    // "Note not found".
    const int id = idValue.toInt();
    // The pointer leads to the stored record itself, so the assignments below change the vault
    // directly. It must not be used once removeNode() has run.
    NotesVault::NodeRecord *node = m_vault.node(userId, id);
    if (!node) {
        refuse(connection, command, json, kNoteNotFound, "Note not found");
        return;
    }
    if (command == QLatin1String("get_note")) {
        reply(connection, command, json, nodeJson(*node, true));
    } else if (command == QLatin1String("save_note")) {
        // The request is read into a separate record, so a refused save leaves the stored note as
        // it was. parentId is not copied over, so saving does not move the note.
        NotesVault::NodeRecord changed;
        if (!readNode(json, changed) || !isNonEmptyString(json.value("value"))) {
            refuse(connection, command, json, kInvalidNoteValue, "Invalid note value");
            return;
        }
        node->key = changed.key;
        node->keyVersion = changed.keyVersion;
        node->displayInfo = changed.displayInfo;
        node->value = changed.value;
        // A new note has version 1, so its first save answers with 2. The client's idea of the
        // version is not compared.
        ++node->version;
        reply(connection, command, json, QJsonObject {{"id", id}, {"version", node->version}});
    } else if (command == QLatin1String("update_display_info")) {
        if (!isNonEmptyString(json.value("display_info"))) {
            refuse(connection, command, json, kInvalidNoteInfo, "Invalid note info");
            return;
        }
        // Only the title blob changes; the version stays, unlike after save_note.
        node->displayInfo = json.value("display_info").toString();
        reply(connection, command, json, QJsonObject {{"id", id}});
    } else if (command == QLatin1String("delete_note")) {
        m_vault.removeNode(userId, id);
        reply(connection, command, json, QJsonObject {{"id", id}});
    } else {
        // Only share_note gets here: it is acknowledged once the node is found, and nothing is
        // stored.
        reply(connection, command, json, QJsonObject {{"id", id}});
    }
}

void NotesCommands::reply(Connection &connection, const QString &command, const QJsonObject &json,
                          const QJsonValue &payload)
{
    m_server.send(
        connection,
        {{"command", command}, {"actionId", json.value("actionId")}, {"status", "ok"}, {"payload", payload}});
}

void NotesCommands::refuse(Connection &connection, const QString &command, const QJsonObject &json, int code,
                           const QString &text)
{
    m_server.send(connection,
                  {{"command", command},
                   {"actionId", json.value("actionId")},
                   {"status", "error"},
                   {"error_code", code},
                   {"error", text}});
}

} // namespace TestSupport
