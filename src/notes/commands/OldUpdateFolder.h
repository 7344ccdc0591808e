#pragma once

#include "Folder.h"
#include "NoteCommand.h"

#include <QPointer>

namespace command::note {

using logic::note::Folder;
using logic::note::Node;

// Rewrites one folder's record with its whole current child list.
class OldUpdateFolder : public NoteCommand<Folder *>
{
public:
    OldUpdateFolder(Folder *folder, const ZKBaseChat *owner);

protected:
    bool buildPayload(QJsonValue &payload) override;
    ParseResult onDeserialize(const QJsonValue &value) const override;

private:
    QPointer<Folder> m_folder;
};

} // namespace command::note
