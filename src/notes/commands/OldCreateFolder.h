#pragma once

#include "Folder.h"
#include "NoteCommand.h"

#include <QPointer>

namespace command::note {

using logic::note::Folder;
using logic::note::Node;

// Writes the parent's record (now listing the new folder) and the new
// folder's own, empty record in one "changeNode".
class OldCreateFolder : public NoteCommand<Folder *>
{
public:
    OldCreateFolder(Folder *parent, Folder *folder, const ZKBaseChat *owner);

protected:
    bool buildPayload(QJsonValue &payload) override;
    ParseResult onDeserialize(const QJsonValue &value) const override;

private:
    QPointer<Folder> m_parent;
    QPointer<Folder> m_folder;
};

} // namespace command::note
