/*
 * Stores a new node on the server: the converter turns it into the payload, and the id in the
 * reply is written back into the same node.
 */
#include "AddNote.h"

#include "Json.h"
#include "JsonConvertor.h"
#include <QJsonObject>

namespace command::note {

AddNote::AddNote(Node *node, const ZKBaseChat *owner)
    : NoteCommand(QStringLiteral("add_note"), owner)
    , m_node(node)
{
}

bool AddNote::isTheSame(const ICommandHandler *other) const
{
    const auto *same = dynamic_cast<const AddNote *>(other);
    // Compared by name, as a new node gets its id only from the reply; two distinct nodes with
    // equal names therefore count as one request.
    return same && same->m_node && m_node && same->m_node->name() == m_node->name();
}

bool AddNote::buildPayload(QJsonValue &payload)
{
    if (!m_node)
        return false;
    payload = logic::note::JsonConvertor::createJson(m_node.data(), owner());
    return payload.isObject();
}

AddNote::ParseResult AddNote::onDeserialize(const QJsonValue &value) const
{
    if (!value.isObject())
        return ParseResult::fail(QStringLiteral("it is not QJsonObject"));
    Node *node = m_node.data();
    if (!node)
        return ParseResult::fail(QStringLiteral("the node is gone"));
    const int id = QuorvelCommon::Json::toIdOrZero(value.toObject().value(QLatin1String("id")));
    // Zero stands for no usable id; the node is then left unchanged.
    if (id == 0)
        return ParseResult::fail(QStringLiteral("error index for node ") + node->name());
    node->setId(id);
    return ParseResult::done(node);
}

} // namespace command::note
