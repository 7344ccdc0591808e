/*
 * Defines a command tied to one node, which is compared with others by node id and is also the
 * result.
 */
#include "UpdateDisplayInfo.h"

#include <QJsonObject>

namespace command::note {

UpdateDisplayInfo::UpdateDisplayInfo(Node *node)
    : NoteCommand(QStringLiteral("update_display_info"), nullptr)
    , m_node(node)
{
}

bool UpdateDisplayInfo::isTheSame(const ICommandHandler *other) const
{
    // The cast accepts this class only, so a RenameNote for the same node does not match, although
    // it shares the method name.
    const auto *same = dynamic_cast<const UpdateDisplayInfo *>(other);
    return same && same->m_node && m_node && same->m_node->id() == m_node->id();
}

bool UpdateDisplayInfo::buildPayload(QJsonValue &payload)
{
    payload = QJsonValue::Null;
    return true;
}

UpdateDisplayInfo::ParseResult UpdateDisplayInfo::onDeserialize(const QJsonValue &value) const
{
    Q_UNUSED(value)
    return ParseResult::done(m_node.data());
}

} // namespace command::note
