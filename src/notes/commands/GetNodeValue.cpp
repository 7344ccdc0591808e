/*
 * Reads one node's version and value from the server into the existing object. Nothing is written
 * until the reply's id has been checked.
 */
#include "GetNodeValue.h"

#include "Json.h"

#include <QJsonObject>

namespace command::note {

GetNodeValue::GetNodeValue(Node *node)
    : NoteCommand(QStringLiteral("get_note"), nullptr)
    , m_node(node)
{
}

bool GetNodeValue::isTheSame(const ICommandHandler *other) const
{
    const auto *same = dynamic_cast<const GetNodeValue *>(other);
    return same && same->m_node && m_node && same->m_node->id() == m_node->id();
}

bool GetNodeValue::buildPayload(QJsonValue &payload)
{
    if (!m_node)
        return false;
    payload = QJsonObject {{"id", m_node->id()}};
    return true;
}

GetNodeValue::ParseResult GetNodeValue::onDeserialize(const QJsonValue &value) const
{
    if (!value.isObject())
        return ParseResult::fail(QStringLiteral("it is not QJsonObject"));
    Node *node = m_node.data();
    if (!node)
        return ParseResult::fail(QStringLiteral("the node is gone"));
    const QJsonObject object = value.toObject();
    // For node 7, a reply with id 9 fails. The second test is for a node without an id: a reply
    // lacking one also gives 0, and 0 would match 0.
    if (QuorvelCommon::Json::toIdOrZero(object.value(QLatin1String("id"))) != node->id() || node->id() == 0)
        return ParseResult::fail(QStringLiteral("error index for node ") + node->name());
    // A missing or non-integer version becomes -1, and a missing value an empty string.
    node->setVersion(object.value(QLatin1String("version")).toInt(-1));
    node->setValue(object.value(QLatin1String("value")).toString());
    return ParseResult::done(node);
}

} // namespace command::note
