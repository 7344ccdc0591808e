/*
 * Fetches the whole vault in one reply and turns each array element into a node under the given
 * parent.
 */
#include "GetNodeTree.h"

#include "JsonConvertor.h"
#include "Node.h"
#include <QDebug>
#include <QJsonArray>

namespace command::note {

using logic::note::Node;

GetNodeTree::GetNodeTree(QObject *parent, const ZKBaseChat *owner)
    : NoteCommand(QStringLiteral("get_note_tree"), owner)
    , m_parent(parent)
{
}

bool GetNodeTree::isTheSame(const ICommandHandler *other) const
{
    // The parent is not compared: two tree requests are the same even for different parents.
    return dynamic_cast<const GetNodeTree *>(other) != nullptr;
}

bool GetNodeTree::buildPayload(QJsonValue &payload)
{
    payload = QJsonValue::Null;
    return true;
}

GetNodeTree::ParseResult GetNodeTree::onDeserialize(const QJsonValue &value) const
{
    // Only a reply that is no array fails as a whole; a bad element is passed over and the others
    // are kept.
    if (!value.isArray())
        return ParseResult::fail(QStringLiteral("it is not QJsonArray"));
    logic::note::NodeList list;
    for (const QJsonValue &element : value.toArray()) {
        Node *node = logic::note::JsonConvertor::createNode(element, m_parent.data(), owner());
        // A record the server names by no id could never be read, saved or
        // deleted again.
        if (node && node->id() == 0) {
            qWarning() << "a vault record without a valid id skipped";
            // Not in the list, the node would be out of the caller's reach, so it is deleted here.
            delete node;
            continue;
        }
        if (node && !list.contains(node))
            list.append(node);
    }
    return ParseResult::done(list);
}

} // namespace command::note
