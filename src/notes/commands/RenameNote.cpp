/*
 * Sends a node's JSON with the new name passed to createJson as a separate argument, and completes
 * with the node.
 */
#include "RenameNote.h"

#include "JsonConvertor.h"
#include <QJsonObject>

namespace command::note {

RenameNote::RenameNote(Node *node, const QString &name, const ZKBaseChat *owner)
    : NoteCommand(QStringLiteral("update_display_info"), owner)
    , m_node(node)
    , m_name(name)
{
}

bool RenameNote::isTheSame(const ICommandHandler *other) const
{
    const auto *same = dynamic_cast<const RenameNote *>(other);
    // The names are not compared: renames of node 7 to "A" and to "B" count as the same command.
    return same && same->m_node && m_node && same->m_node->id() == m_node->id();
}

bool RenameNote::buildPayload(QJsonValue &payload)
{
    if (!m_node)
        return false;
    payload = logic::note::JsonConvertor::createJson(m_node.data(), owner(), m_name);
    return payload.isObject();
}

RenameNote::ParseResult RenameNote::onDeserialize(const QJsonValue &value) const
{
    Q_UNUSED(value)
    return ParseResult::done(m_node.data());
}

} // namespace command::note
