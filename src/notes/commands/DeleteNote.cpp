/*
 * Asks the server to delete a node by its id; the local object is not deleted here.
 */
#include "DeleteNote.h"

#include <QJsonObject>

namespace command::note {

DeleteNote::DeleteNote(Node *node)
    : NoteCommand(QStringLiteral("delete_note"), nullptr)
    , m_node(node)
{
}

bool DeleteNote::isTheSame(const ICommandHandler *other) const
{
    const auto *same = dynamic_cast<const DeleteNote *>(other);
    return same && same->m_node && m_node && same->m_node->id() == m_node->id();
}

bool DeleteNote::buildPayload(QJsonValue &payload)
{
    if (!m_node)
        return false;
    payload = QJsonObject {{"id", m_node->id()}};
    return true;
}

DeleteNote::ParseResult DeleteNote::onDeserialize(const QJsonValue &value) const
{
    // Succeeds whatever the reply holds; the node passed on is null if it went in the meantime.
    Q_UNUSED(value)
    return ParseResult::done(m_node.data());
}

} // namespace command::note
