/*
 * Sends only the node's id to share it, and completes with the node whatever the reply's value is.
 */
#include "ShareNote.h"

#include <QJsonObject>

namespace command::note {

ShareNote::ShareNote(Node *node)
    : NoteCommand(QStringLiteral("share_note"), nullptr)
    , m_node(node)
{
}

bool ShareNote::isTheSame(const ICommandHandler *other) const
{
    const auto *same = dynamic_cast<const ShareNote *>(other);
    // Both pointers are tested before the ids are read, since either node may already be
    // destroyed.
    return same && same->m_node && m_node && same->m_node->id() == m_node->id();
}

bool ShareNote::buildPayload(QJsonValue &payload)
{
    if (!m_node)
        return false;
    payload = QJsonObject {{"id", m_node->id()}};
    return true;
}

ShareNote::ParseResult ShareNote::onDeserialize(const QJsonValue &value) const
{
    Q_UNUSED(value)
    return ParseResult::done(m_node.data());
}

} // namespace command::note
