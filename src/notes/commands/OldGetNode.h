#pragma once

#include "Folder.h"
#include "NoteCommand.h"
#include <QJsonArray>

#include <QPointer>

namespace command::note {

using logic::note::Folder;
using logic::note::Node;

// Reads a folder's record ("getNode") and replaces the folder's children with
// what it holds. A value that is missing, does not decrypt or is no array
// leaves the folder as it was and still completes with the folder. The old
// children leave the tree at once and are deleted on the next event-loop turn.
class OldGetNode : public NoteCommand<Folder *>
{
public:
    OldGetNode(Folder *folder, const ZKBaseChat *owner);

    // Appends the records of a children array to the folder; "folderUp",
    // unknown types and entries without "type" are skipped.
    static void parse(const QJsonArray &array, Folder *folder);
    static void createObject(const QJsonObject &object, Node *node, Folder *folder);

protected:
    bool buildPayload(QJsonValue &payload) override;
    ParseResult onDeserialize(const QJsonValue &value) const override;

private:
    QPointer<Folder> m_folder;
};

} // namespace command::note
