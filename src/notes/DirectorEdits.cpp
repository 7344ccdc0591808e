// The edits of the folder records: each changes the tree first, then rewrites
// the whole record of the folder that holds the change. The list on show
// learns of the change when the server has answered, and only when the
// written folder is the one on show.

#include "Director.h"

#include "DirectorSend.h"
#include "OldCreateFolder.h"
#include "OldUpdateFolder.h"

namespace logic::note {

void Director::createOldNode(Node *node)
{
    if (!node || !requireKey())
        return;
    // The record joins the folder it was made in (its QObject parent); a
    // record made outside any folder joins the folder on show.
    Folder *folder = qobject_cast<Folder *>(node->parent());
    if (!folder)
        folder = m_model->folder();
    if (!folder || folder->exist(node))
        return;
    if (node->parent() != folder)
        node->setParent(folder);
    folder->append(node);
    node->setFolder(folder);
    auto request = std::make_unique<command::note::OldUpdateFolder>(folder, owner());
    QPointer<Node> target(node);
    request->onDone = [this, target](Folder *) {
        m_model->appendNode(target);
        emit okMessage(tr("Заметка успешно создана"));
    };
    send(std::move(request));
}

void Director::updateOldNode(Node *node)
{
    if (!node || !node->folder() || !requireKey())
        return;
    auto request = std::make_unique<command::note::OldUpdateFolder>(node->folder(), owner());
    QPointer<Node> target(node);
    request->onDone = [this, target](Folder *) {
        m_model->changeNode(target);
        emit okMessage(tr("Заметка успешно сохранена"));
    };
    send(std::move(request));
}

void Director::renameOldNote(Node *node, const QString &name)
{
    if (!node || !node->folder() || !requireKey())
        return;
    node->setName(name);
    auto request = std::make_unique<command::note::OldUpdateFolder>(node->folder(), owner());
    QPointer<Node> target(node);
    request->onDone = [this, target](Folder *) { m_model->changeNode(target); };
    send(std::move(request));
}

void Director::deleteOldNode(Node *node)
{
    if (!node || !node->folder() || !requireKey())
        return;
    Folder *folder = node->folder();
    folder->remove(node);
    auto request = std::make_unique<command::note::OldUpdateFolder>(folder, owner());
    QPointer<Node> target(node);
    request->onDone = [this, target](Folder *) { m_model->removeNode(target); };
    send(std::move(request));
}

void Director::createOldFolder(Folder *parent, Folder *folder)
{
    if (!parent || !folder || !requireKey())
        return;
    if (folder->key().isEmpty() && !folder->createOldKey()) {
        emit errorMessage(noKeyText());
        return;
    }
    if (folder->parent() != parent)
        folder->setParent(parent);
    parent->append(folder);
    folder->setFolder(parent);
    auto request = std::make_unique<command::note::OldCreateFolder>(parent, folder, owner());
    QPointer<Node> target(folder);
    request->onDone = [this, target](Folder *) { m_model->appendNode(target); };
    send(std::move(request));
}

} // namespace logic::note
