/*
 * Builds a fixed "changeNode" payload, a "delete" list holding one empty object, and completes
 * with a default-constructed pair of lists whatever the reply holds.
 */
#include "OldMoveNode.h"

#include <QJsonArray>
#include <QJsonObject>

namespace command::note {

OldMoveNode::OldMoveNode()
    : NoteCommand(QStringLiteral("changeNode"), nullptr)
{
}

bool OldMoveNode::buildPayload(QJsonValue &payload)
{
    payload = QJsonObject {{"delete", QJsonArray {QJsonObject()}}};
    return true;
}

OldMoveNode::ParseResult OldMoveNode::onDeserialize(const QJsonValue &value) const
{
    Q_UNUSED(value)
    return ParseResult::done({});
}

} // namespace command::note
