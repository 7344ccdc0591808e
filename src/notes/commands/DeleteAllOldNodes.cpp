/*
 * A request without a target or owner: its payload is null and any reply counts as success.
 */
#include "DeleteAllOldNodes.h"

namespace command::note {

DeleteAllOldNodes::DeleteAllOldNodes()
    : NoteCommand(QStringLiteral("delete_all_nodes"), nullptr)
{
}

bool DeleteAllOldNodes::isTheSame(const ICommandHandler *other) const
{
    // With no target to compare, the type alone decides.
    return dynamic_cast<const DeleteAllOldNodes *>(other) != nullptr;
}

bool DeleteAllOldNodes::buildPayload(QJsonValue &payload)
{
    payload = QJsonValue::Null;
    return true;
}

DeleteAllOldNodes::ParseResult DeleteAllOldNodes::onDeserialize(const QJsonValue &value) const
{
    Q_UNUSED(value)
    return ParseResult::done();
}

} // namespace command::note
