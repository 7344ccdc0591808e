/*
 * Collects edits to a list without touching it until commit(). append() and remove() record the
 * difference from the source, each cancelling an earlier opposite edit, so an element is never in
 * both the added and the removed list. count() and at() show the list as it would look with the
 * edits applied. The QObject classes bind this to one list type each, and the link versions can
 * also remove by id. The lists hold plain pointers, and no element is deleted here.
 */
#pragma once

#include "ObjectLists.h"

#include <QObject>

namespace logic::ou {

// A pending change of one list: elements to add and to take away, compared
// by pointer. commit() applies it to the list once the server accepted it.
template<class L> class CacheList
{
public:
    // Keeps a reference, not a copy, so the source list must outlive this object.
    explicit CacheList(L &source)
        : m_source(source)
    {
    }

    L &source() const { return m_source; }
    const L &added() const { return m_added; }
    const L &removed() const { return m_removed; }
    bool hasChanges() const { return !m_added.isEmpty() || !m_removed.isEmpty(); }

    void append(typename L::value_type element)
    {
        // Adding back an element marked as removed just drops the mark; it is still in the source,
        // so it must not be listed as added too.
        if (m_removed.removeOne(element))
            return;
        // Keeps duplicates out, so that count() does not count an element twice.
        if (m_added.contains(element) || m_source.contains(element))
            return;
        m_added.append(element);
    }

    void remove(typename L::value_type element)
    {
        // An element that was only added is forgotten again. The source never had it, so there is
        // nothing to mark as removed.
        if (m_added.removeOne(element))
            return;
        if (m_removed.contains(element) || !m_source.contains(element))
            return;
        m_removed.append(element);
    }

    void commit()
    {
        for (auto *element : qAsConst(m_removed))
            m_source.removeAll(element);
        for (auto *element : qAsConst(m_added)) {
            // Tested again because the source may have received the element by another way since
            // append().
            if (!m_source.contains(element))
                m_source.append(element);
        }
        // With both lists empty hasChanges() is false, and the object can collect the next set of
        // edits.
        m_added.clear();
        m_removed.clear();
    }

    // The current items: the source without the removed ones, then the added.
    int count() const { return m_source.size() - m_removed.size() + m_added.size(); }
    // Finds the row by walking the source past the removed elements. With source A, B, C, removed
    // B and added D, row 1 skips B and gives C; row 2 uses up A and C and gives the first added
    // element, D. A negative row or one past the end gives null.
    typename L::value_type at(int row) const
    {
        int index = row;
        for (auto *element : qAsConst(m_source)) {
            if (m_removed.contains(element))
                continue;
            if (index == 0)
                return element;
            --index;
        }
        return index >= 0 && index < m_added.size() ? m_added.at(index) : nullptr;
    }

protected:
    // Direct access for removal by id.
    L &addedList() { return m_added; }
    L &removedList() { return m_removed; }

private:
    L &m_source;
    L m_added;
    L m_removed;
};

// A QObject class for each list type is needed because Q_OBJECT does not work in a class template.
// QObject has to stay the first base, as moc requires.
class CacheUnitList : public QObject, public CacheList<UnitList>
{
    Q_OBJECT
public:
    CacheUnitList(UnitList &list, QObject *parent)
        : QObject(parent)
        , CacheList(list)
    {
    }
};

class CacheGroupList : public QObject, public CacheList<GroupList>
{
    Q_OBJECT
public:
    CacheGroupList(GroupList &list, QObject *parent)
        : QObject(parent)
        , CacheList(list)
    {
    }
};

class CacheUserList : public QObject, public CacheList<UserList>
{
    Q_OBJECT
public:
    CacheUserList(UserList &list, QObject *parent)
        : QObject(parent)
        , CacheList(list)
    {
    }
};

// Link edit sets can also drop an element by the id it names.
template<class L> class CacheLinkList : public CacheList<L>
{
public:
    using CacheList<L>::CacheList;

    // Drops an added link with the id, or marks the source's link with it removed.
    void removeById(int id)
    {
        L &added = this->addedList();
        // Added links come first: dropping one undoes the edit and leaves the source's links
        // alone. The return right after removeAt() means the shifted indexes are not used.
        for (int i = 0; i < added.size(); ++i) {
            if (added.at(i)->id() == id) {
                added.removeAt(i);
                return;
            }
        }
        // A link with this id is already marked; marking it again would make count() subtract it
        // twice.
        for (auto *link : this->removed()) {
            if (link->id() == id)
                return;
        }
        for (auto *link : this->source()) {
            if (link->id() == id) {
                this->removedList().append(link);
                return;
            }
        }
    }
};

// Takes removeById() from CacheLinkList besides the edits by pointer, as do the two classes below.
class CacheLinkUnitList : public QObject, public CacheLinkList<LinkUnitList>
{
    Q_OBJECT
public:
    CacheLinkUnitList(LinkUnitList &list, QObject *parent)
        : QObject(parent)
        , CacheLinkList(list)
    {
    }
};

class CacheLinkGroupList : public QObject, public CacheLinkList<LinkGroupList>
{
    Q_OBJECT
public:
    CacheLinkGroupList(LinkGroupList &list, QObject *parent)
        : QObject(parent)
        , CacheLinkList(list)
    {
    }
};

class CacheLinkUserList : public QObject, public CacheLinkList<LinkUserList>
{
    Q_OBJECT
public:
    CacheLinkUserList(LinkUserList &list, QObject *parent)
        : QObject(parent)
        , CacheLinkList(list)
    {
    }
};

} // namespace logic::ou
