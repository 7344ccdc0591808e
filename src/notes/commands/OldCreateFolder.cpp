/*
 * Creates a folder by sending its entry and its parent's together as one update.
 */
#include "OldCreateFolder.h"

#include <QJsonArray>
#include <QJsonObject>

namespace command::note {

OldCreateFolder::OldCreateFolder(Folder *parent, Folder *folder, const ZKBaseChat *owner)
    : NoteCommand(QStringLiteral("changeNode"), owner)
    , m_parent(parent)
    , m_folder(folder)
{
}

bool OldCreateFolder::buildPayload(QJsonValue &payload)
{
    if (!m_parent || !m_folder)
        return false;
    const QJsonObject parentEntry = m_parent->toOldKeyValue(owner());
    const QJsonObject folderEntry = m_folder->toOldKeyValue(owner());
    // An empty entry from either folder refuses the whole request, so neither is sent without the
    // other.
    if (parentEntry.isEmpty() || folderEntry.isEmpty())
        return false;
    // The parent comes first in the array, then the new folder.
    payload = QJsonObject {{"update", QJsonArray {parentEntry, folderEntry}}};
    return true;
}

OldCreateFolder::ParseResult OldCreateFolder::onDeserialize(const QJsonValue &value) const
{
    Q_UNUSED(value)
    return ParseResult::done(nullptr);
}

} // namespace command::note
