/*
 * Declares a request for one node that is refused when the node is gone.
 */
#pragma once

#include "Node.h"
#include "NoteCommand.h"

#include <QPointer>

namespace command::note {

using logic::note::Node;

// "get_note" whose reply is not read.
class GetNote : public NoteCommand<Node *>
{
public:
    explicit GetNote(Node *node);

    bool isTheSame(const ICommandHandler *other) const override;

protected:
    bool buildPayload(QJsonValue &payload) override;
    ParseResult onDeserialize(const QJsonValue &value) const override;

private:
    // Guarded, since the node can be destroyed while the request is waiting.
    QPointer<Node> m_node;
};

} // namespace command::note
