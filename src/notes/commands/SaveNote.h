#pragma once

#include "Node.h"
#include "NoteCommand.h"

#include <QPointer>

namespace command::note {

using logic::note::Node;

// "save_note": the node's content, encrypted with its own key.
class SaveNote : public NoteCommand<Node *>
{
public:
    SaveNote(Node *node, const ZKBaseChat *owner);

    bool isTheSame(const ICommandHandler *other) const override;

protected:
    bool buildPayload(QJsonValue &payload) override;
    ParseResult onDeserialize(const QJsonValue &value) const override;

private:
    QPointer<Node> m_node;
};

} // namespace command::note
