#pragma once

#include "NodeList.h"
#include "NoteCommand.h"

#include <QPointer>

namespace command::note {

using logic::note::Node;

// "get_note_tree": every node of the user, made with the given QObject parent.
class GetNodeTree : public NoteCommand<logic::note::NodeList>
{
public:
    GetNodeTree(QObject *parent, const ZKBaseChat *owner);

    bool isTheSame(const ICommandHandler *other) const override;

protected:
    bool buildPayload(QJsonValue &payload) override;
    ParseResult onDeserialize(const QJsonValue &value) const override;

private:
    QPointer<QObject> m_parent;
};

} // namespace command::note
