/*
 * Wraps each append and removal in a begin and an end signal, so listeners are told both before
 * and after the folder alters. append() and remove() test nothing themselves: canAppend() and
 * canRemove() are the tests, and the folder must not be null.
 */
#include "Storage.h"

#include "Factory.h"
#include "Folder.h"

namespace logic::note {

Storage::Storage(QObject *parent)
    : QObject(parent)
    , m_root(Factory::createRoot(this))
{
}

Storage::~Storage()
{
    // The list is emptied before its nodes are deleted, so code run by their destructors finds no
    // dangling entries in m_list.
    qDeleteAll(std::exchange(m_list, {}));
}

void Storage::clear()
{
    m_root->clear();
    qDeleteAll(std::exchange(m_list, {}));
}

void Storage::setList(NodeList &list)
{
    qDeleteAll(std::exchange(m_list, {}));
    m_list = std::exchange(list, {});
}

bool Storage::canAppend(Node *node, Folder *folder) const
{
    return folder && !folder->exist(node);
}

bool Storage::canRemove(Node *node, Folder *folder) const
{
    return folder && folder->exist(node);
}

void Storage::append(Node *node, Folder *folder)
{
    emit beginAppend(node, folder);
    folder->append(node);
    emit endAppend(node, folder);
}

void Storage::remove(Node *node, Folder *folder)
{
    emit beginRemove(node, folder);
    folder->remove(node);
    emit endRemove(node, folder);
}

void Storage::change(Node *node)
{
    emit beginChange(node);
    emit endChange(node);
}

void Storage::move(Node *node, Folder *folder)
{
    emit beginMove(node, folder);
    emit endMove(node, folder);
}

} // namespace logic::note

#include "moc_Storage.cpp"
