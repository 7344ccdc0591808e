#pragma once

#include "Node.h"
#include "NoteCommand.h"

#include <QPointer>

namespace command::note {

using logic::note::Node;

// "update_display_info" with the node JSON whose display information
// carries the new title.
class RenameNote : public NoteCommand<Node *>
{
public:
    RenameNote(Node *node, const QString &name, const ZKBaseChat *owner);

    bool isTheSame(const ICommandHandler *other) const override;

protected:
    bool buildPayload(QJsonValue &payload) override;
    ParseResult onDeserialize(const QJsonValue &value) const override;

private:
    QPointer<Node> m_node;
    QString m_name;
};

} // namespace command::note
