#pragma once

#include "NoteCommand.h"

#include <QPointer>

namespace command::note {

// "delete_all_nodes": the user's whole vault. Nothing constructs it.
class DeleteAllOldNodes : public NoteCommand<void>
{
public:
    DeleteAllOldNodes();

    bool isTheSame(const ICommandHandler *other) const override;

protected:
    bool buildPayload(QJsonValue &payload) override;
    ParseResult onDeserialize(const QJsonValue &value) const override;
};

} // namespace command::note
