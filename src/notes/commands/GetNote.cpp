/*
 * Requests a node by id and reports success without touching it.
 */
#include "GetNote.h"

#include <QJsonObject>

namespace command::note {

GetNote::GetNote(Node *node)
    : NoteCommand(QStringLiteral("get_note"), nullptr)
    , m_node(node)
{
}

bool GetNote::isTheSame(const ICommandHandler *other) const
{
    const auto *same = dynamic_cast<const GetNote *>(other);
    // Equal by id, so two objects for the same record count as one request.
    return same && same->m_node && m_node && same->m_node->id() == m_node->id();
}

bool GetNote::buildPayload(QJsonValue &payload)
{
    if (!m_node)
        return false;
    payload = QJsonObject {{"id", m_node->id()}};
    return true;
}

GetNote::ParseResult GetNote::onDeserialize(const QJsonValue &value) const
{
    // The result is null even though the request succeeded, so a receiver must not use it as the
    // node.
    Q_UNUSED(value)
    return ParseResult::done(nullptr);
}

} // namespace command::note
