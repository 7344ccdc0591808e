/*
 * Sends the folder's record, as toOldKeyValue builds it with the owner, in a "changeNode" command.
 * The reply's value is ignored and the result is null.
 */
#include "OldUpdateFolder.h"

#include <QJsonArray>
#include <QJsonObject>

namespace command::note {

OldUpdateFolder::OldUpdateFolder(Folder *folder, const ZKBaseChat *owner)
    : NoteCommand(QStringLiteral("changeNode"), owner)
    , m_folder(folder)
{
}

bool OldUpdateFolder::buildPayload(QJsonValue &payload)
{
    if (!m_folder)
        return false;
    const QJsonObject entry = m_folder->toOldKeyValue(owner());
    // An empty entry would update nothing, so it stops the command here.
    if (entry.isEmpty())
        return false;
    payload = QJsonObject {{"update", QJsonArray {entry}}};
    return true;
}

OldUpdateFolder::ParseResult OldUpdateFolder::onDeserialize(const QJsonValue &value) const
{
    Q_UNUSED(value)
    return ParseResult::done(nullptr);
}

} // namespace command::note
