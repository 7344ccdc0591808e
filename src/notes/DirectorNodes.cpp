// The per-node operations: every node its own server object. Nothing changes
// locally before the reply.

#include "Director.h"

#include "AddNote.h"
#include "DeleteNote.h"
#include "DirectorSend.h"
#include "GetNodeTree.h"
#include "GetNodeValue.h"
#include "GetShared.h"
#include "RenameNote.h"
#include "SaveNote.h"
#include "ShareNote.h"
#include "UpdateDisplayInfo.h"

namespace logic::note {

void Director::getTree()
{
    auto request = std::make_unique<command::note::GetNodeTree>(this, owner());
    request->onDone = [this](NodeList list) {
        // The storage takes the new list before the root is selected, so the model is pointed at
        // the tree that already holds the reply.
        m_storage.setList(list);
        m_model->select(m_storage.root());
    };
    send(std::move(request));
}

void Director::getValue(Node *node)
{
    if (!node)
        return;
    auto request = std::make_unique<command::note::GetNodeValue>(node);
    request->onDone = [this](Node *result) {
        // Only a folder changes the list on show; for any other node, or null, the cast gives null
        // and the selection stays as it was.
        if (auto *folder = qobject_cast<Folder *>(result))
            m_model->select(folder);
    };
    send(std::move(request));
}

void Director::addNote(Node *note, Folder *folder)
{
    if (!note)
        return;
    auto request = std::make_unique<command::note::AddNote>(note, owner());
    // The folder may be deleted while the request is under way; the QPointer then reads null and
    // the reply leaves the tree alone. A null folder passed in ends the same way, though the
    // request is still sent.
    QPointer<Folder> target(folder);
    request->onDone = [this, target](Node *result) {
        if (target && result)
            m_storage.append(result, target);
    };
    send(std::move(request));
}

void Director::deleteNote(Node *note, Folder *folder)
{
    if (!note)
        return;
    auto request = std::make_unique<command::note::DeleteNote>(note);
    QPointer<Folder> target(folder);
    request->onDone = [this, target](Node *result) {
        // The node leaves the tree only here, so a request that never reaches onDone leaves it in
        // its folder.
        if (target && result)
            m_storage.remove(result, target);
    };
    send(std::move(request));
}

void Director::saveNote(Node *note)
{
    // No onDone is set here, so a reply changes neither the storage nor the model from this
    // method.
    if (note)
        send(std::make_unique<command::note::SaveNote>(note, owner()));
}

void Director::updateDisplayInfo(Node *note)
{
    if (note)
        send(std::make_unique<command::note::UpdateDisplayInfo>(note));
}

void Director::renameNote(Node *node, const QString &name)
{
    if (!node)
        return;
    // The name is captured by value, because the caller's string behind the reference may be gone
    // when the reply comes.
    auto request = std::make_unique<command::note::RenameNote>(node, name, owner());
    // The server holds the new title once it has answered.
    request->onDone = [name](Node *result) {
        if (result)
            result->setName(name);
    };
    send(std::move(request));
}

void Director::getShared()
{
    auto request = std::make_unique<command::note::GetShared>(this);
    request->onDone = [](NodeList) {};
    send(std::move(request));
}

void Director::shareNote(Node *note)
{
    // A null note sends nothing and emits no message from here.
    if (note)
        send(std::make_unique<command::note::ShareNote>(note));
}

} // namespace logic::note
