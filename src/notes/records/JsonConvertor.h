#pragma once

#include <QJsonValue>
#include <QString>

class QObject;
class ZKBaseChat;

namespace logic::note {

class Node;

// Between nodes and the node JSON of the per-node protocol. The owner is the
// record whose group keys wrap the node keys (the signed-in user's own).
class JsonConvertor
{
public:
    JsonConvertor() = delete;

    // A new node with that QObject parent; null when the value is not an
    // object, its key members are missing (logged), or its display
    // information does not give a kind from 0 to 5.
    static Node *createNode(const QJsonValue &value, QObject *parent, const ZKBaseChat *owner);
    static Node *createNode(const QJsonValue &value, QObject *parent);
    // An empty node of that kind number; null for another number.
    static Node *createNode(int type, QObject *parent);

    // The node JSON: "id", "parent_id", the node key wrapped with the owner's
    // newest group key (whose version the node key then records),
    // "display_info" and "value" (the value object encrypted with the node
    // key; empty for a folder). An undefined value when the owner has no
    // usable key or the node has no key: nothing may be sent then.
    static QJsonValue createJson(Node *node, const ZKBaseChat *owner);
    static QJsonValue createJson(Node *node);
    // The same with another title in the display information.
    static QJsonValue createJson(Node *node, const ZKBaseChat *owner, const QString &title);
};

} // namespace logic::note
