#pragma once

#include "Node.h"
#include "NoteCommand.h"

#include <QPointer>

namespace command::note {

using logic::note::Node;

// "add_note": stores a new node; the node takes the server's id.
class AddNote : public NoteCommand<Node *>
{
public:
    AddNote(Node *node, const ZKBaseChat *owner);

    bool isTheSame(const ICommandHandler *other) const override;

protected:
    bool buildPayload(QJsonValue &payload) override;
    ParseResult onDeserialize(const QJsonValue &value) const override;

private:
    QPointer<Node> m_node;
};

} // namespace command::note
