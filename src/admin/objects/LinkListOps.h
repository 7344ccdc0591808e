#pragma once

#include <QList>

namespace logic::ou::linklist {

// Membership in a list of links is by effective id.
template<class Link> int indexOfId(const QList<Link *> &list, int id)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->id() == id)
            return i;
    }
    return -1;
}

// Appends a new link to `object` unless one with its id is there; true when added.
template<class Link, class T> bool append(QList<Link *> &list, T *object)
{
    if (!object || indexOfId(list, object->id()) >= 0)
        return false;
    list.append(new Link(object));
    return true;
}

// Takes the first link with the object's id out (not deleted); true when found.
template<class Link, class T> bool remove(QList<Link *> &list, T *object)
{
    if (!object)
        return false;
    const int index = indexOfId(list, object->id());
    if (index < 0)
        return false;
    list.removeAt(index);
    return true;
}

// Empties the list and fills it with new links of the ids (no doubles).
template<class Link> void fill(QList<Link *> &list, const QList<int> &ids, QObject *parent)
{
    list.clear();
    for (const int id : ids) {
        if (indexOfId(list, id) < 0)
            list.append(new Link(id, parent));
    }
}

} // namespace logic::ou::linklist
