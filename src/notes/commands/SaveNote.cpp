/*
 * Sends a node's JSON as createJson builds it, and completes with the node, or with null if it was
 * destroyed meanwhile.
 */
#include "SaveNote.h"

#include "JsonConvertor.h"
#include <QJsonObject>

namespace command::note {

SaveNote::SaveNote(Node *node, const ZKBaseChat *owner)
    : NoteCommand(QStringLiteral("save_note"), owner)
    , m_node(node)
{
}

bool SaveNote::isTheSame(const ICommandHandler *other) const
{
    const auto *same = dynamic_cast<const SaveNote *>(other);
    // Two saves match by node id; a destroyed node on either side matches nothing.
    return same && same->m_node && m_node && same->m_node->id() == m_node->id();
}

bool SaveNote::buildPayload(QJsonValue &payload)
{
    if (!m_node)
        return false;
    payload = logic::note::JsonConvertor::createJson(m_node.data(), owner());
    return payload.isObject();
}

SaveNote::ParseResult SaveNote::onDeserialize(const QJsonValue &value) const
{
    Q_UNUSED(value)
    return ParseResult::done(m_node.data());
}

} // namespace command::note
