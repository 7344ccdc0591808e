#pragma once

#include "NodeList.h"
#include "NoteCommand.h"
#include <utility>

#include <QPointer>

namespace command::note {

using logic::note::Node;

// Names no record ({"delete": [{}]}); nothing constructs it.
class OldMoveNode : public NoteCommand<std::pair<logic::note::NodeList, logic::note::NodeList>>
{
public:
    OldMoveNode();

protected:
    bool buildPayload(QJsonValue &payload) override;
    ParseResult onDeserialize(const QJsonValue &value) const override;
};

} // namespace command::note
