/*
 * Sends the node's old-format JSON as the single entry of "update". The JSON is taken when the
 * payload is built, so edits made after construction are still included.
 */
#include "OldUpdateNode.h"

#include <QJsonArray>
#include <QJsonObject>

namespace command::note {

OldUpdateNode::OldUpdateNode(Node *node)
    : NoteCommand(QStringLiteral("changeNode"), nullptr)
    , m_node(node)
{
}

bool OldUpdateNode::buildPayload(QJsonValue &payload)
{
    if (!m_node)
        return false;
    payload = QJsonObject {{"update", QJsonArray {m_node->toOldJson()}}};
    return true;
}

OldUpdateNode::ParseResult OldUpdateNode::onDeserialize(const QJsonValue &value) const
{
    Q_UNUSED(value)
    return ParseResult::done(nullptr);
}

} // namespace command::note
