// The edits of the folder records: each changes the tree first, then rewrites
// the whole record of the folder that holds the change. The list on show
// learns of the change when the server has answered, and only when the
// written folder is the one on show. A write the server does not confirm is
// undone, and the folder is read again, so the tree holds what the server
// holds; a folder whose content the server has not confirmed takes no write.

#include "Director.h"

#include "DirectorSend.h"
#include "OldCreateFolder.h"
#include "OldUpdateFolder.h"

namespace logic::note {

bool Director::requireWritable(Folder *folder)
{
    if (!folder)
        return false;
    if (folder->isLoaded() && !m_unconfirmed.contains(folder))
        return true;
    qCWarning(noteDirectorLogger) << "folder" << folder->id()
                                  << "not confirmed by the server; nothing written";
    emit writeFailed(notWritableText());
    if (!m_unconfirmed.contains(folder))
        reload(folder);
    return false;
}

template<class Request>
void Director::sendWrite(std::unique_ptr<Request> request, Folder *written, std::function<void()> undo)
{
    QPointer<Folder> folder(written);
    request->onFail = [this, folder, undo](ResponseError error, const QString &text) {
        qCWarning(noteDirectorLogger) << "write failed" << int(error) << text;
        undoWrite(folder, undo, false);
    };
    request->onTimeout = [this, folder, undo] { undoWrite(folder, undo, true); };
    if (!send(std::move(request)) && undo)
        undo();
}

void Director::undoWrite(Folder *written, const std::function<void()> &undo, bool timedOut)
{
    if (undo)
        undo();
    emit writeFailed(timedOut
                         ? tr("Сервер не отвечает. Изменение не сохранено, записи читаются с сервера заново.")
                         : tr("Сервер не сохранил изменение. Записи читаются с сервера заново."));
    if (!written)
        return;
    // Until the read ends nothing more is written into it.
    written->setLoaded(false);
    refreshShown(written);
    reload(written);
}

void Director::createOldNode(Node *node)
{
    if (!node || !requireKey())
        return;
    // The record joins the folder it was made in (its QObject parent); a
    // record made outside any folder joins the folder on show.
    Folder *folder = qobject_cast<Folder *>(node->parent());
    if (!folder)
        folder = m_model->folder();
    if (!folder || folder->exist(node) || !requireWritable(folder))
        return;
    if (node->parent() != folder)
        node->setParent(folder);
    folder->append(node);
    node->setFolder(folder);
    auto request = std::make_unique<command::note::OldUpdateFolder>(folder, owner());
    QPointer<Node> target(node);
    QPointer<Folder> holder(folder);
    request->onDone = [this, target](Folder *) {
        m_model->appendNode(target);
        emit okMessage(tr("Заметка успешно создана"));
    };
    // The record leaves the tree; its page keeps what the user typed.
    sendWrite(std::move(request), folder, [target, holder] {
        if (holder && target)
            holder->remove(target);
        if (target)
            target->setFolder(nullptr);
    });
}

void Director::updateOldNode(Node *node)
{
    if (!node || !node->folder() || !requireKey() || !requireWritable(node->folder()))
        return;
    auto request = std::make_unique<command::note::OldUpdateFolder>(node->folder(), owner());
    QPointer<Node> target(node);
    request->onDone = [this, target](Folder *) {
        m_model->changeNode(target);
        emit okMessage(tr("Заметка успешно сохранена"));
    };
    // The fields are the page's; reading the folder again restores the server's.
    sendWrite(std::move(request), node->folder(), {});
}

void Director::renameOldNote(Node *node, const QString &name)
{
    if (!node || !node->folder() || !requireKey() || !requireWritable(node->folder()))
        return;
    const QString previous = node->name();
    node->setName(name);
    auto request = std::make_unique<command::note::OldUpdateFolder>(node->folder(), owner());
    QPointer<Node> target(node);
    request->onDone = [this, target](Folder *) { m_model->changeNode(target); };
    sendWrite(std::move(request), node->folder(), [target, previous] {
        if (target)
            target->setName(previous);
    });
}

void Director::deleteOldNode(Node *node)
{
    if (!node || !node->folder() || !requireKey() || !requireWritable(node->folder()))
        return;
    Folder *folder = node->folder();
    const int index = folder->indexOf(node);
    folder->remove(node);
    auto request = std::make_unique<command::note::OldUpdateFolder>(folder, owner());
    QPointer<Node> target(node);
    QPointer<Folder> holder(folder);
    request->onDone = [this, target](Folder *) { m_model->removeNode(target); };
    sendWrite(std::move(request), folder, [target, holder, index] {
        if (holder && target && !holder->exist(target))
            holder->insert(index, target);
    });
}

void Director::createOldFolder(Folder *parent, Folder *folder)
{
    if (!parent || !folder || !requireKey() || !requireWritable(parent))
        return;
    if (folder->key().isEmpty() && !folder->createOldKey()) {
        emit errorMessage(noKeyText());
        return;
    }
    if (folder->parent() != parent)
        folder->setParent(parent);
    parent->append(folder);
    folder->setFolder(parent);
    m_unconfirmed.insert(folder);
    auto request = std::make_unique<command::note::OldCreateFolder>(parent, folder, owner());
    QPointer<Folder> target(folder);
    const Folder *raw = folder;
    request->onDone = [this, target, raw](Folder *) {
        m_unconfirmed.remove(raw);
        if (!target)
            return;
        // Written with no children: its content is known.
        target->setLoaded(true);
        m_model->appendNode(target);
    };
    QPointer<Folder> holder(parent);
    sendWrite(std::move(request), parent, [this, target, holder, raw] {
        m_unconfirmed.remove(raw);
        if (!target)
            return;
        if (holder)
            holder->remove(target);
        // Whoever is inside goes up to the parent first.
        for (const Folder *shown = m_model->folder(); shown; shown = shown->folder()) {
            if (shown == target) {
                m_model->select(holder ? holder.data() : m_storage.root());
                break;
            }
        }
        target->setFolder(nullptr);
        target->deleteLater();
    });
}

} // namespace logic::note
