#pragma once

#include "Node.h"
#include "NoteCommand.h"

#include <QPointer>

namespace command::note {

using logic::note::Node;

// Sends a record's bare item JSON in "update"; nothing constructs it, and a
// server refuses the payload (it is no record entry).
class OldCreateNode : public NoteCommand<Node *>
{
public:
    explicit OldCreateNode(Node *node);

protected:
    bool buildPayload(QJsonValue &payload) override;
    ParseResult onDeserialize(const QJsonValue &value) const override;

private:
    QPointer<Node> m_node;
};

} // namespace command::note
