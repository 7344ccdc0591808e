/*
 * Wraps the node's old-format JSON as the one entry of "update" in a "changeNode" command. A node
 * destroyed before the payload is built makes buildPayload fail instead of sending anything.
 */
#include "OldCreateNode.h"

#include <QJsonArray>
#include <QJsonObject>

namespace command::note {

OldCreateNode::OldCreateNode(Node *node)
    : NoteCommand(QStringLiteral("changeNode"), nullptr)
    , m_node(node)
{
}

bool OldCreateNode::buildPayload(QJsonValue &payload)
{
    if (!m_node)
        return false;
    payload = QJsonObject {{"update", QJsonArray {m_node->toOldJson()}}};
    return true;
}

OldCreateNode::ParseResult OldCreateNode::onDeserialize(const QJsonValue &value) const
{
    Q_UNUSED(value)
    return ParseResult::done(nullptr);
}

} // namespace command::note
