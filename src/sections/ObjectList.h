#pragma once

#include "ObjectListModel.h"

#include <QQmlListProperty>

// Typed access to an ObjectListModel of T objects, and its QML list view.
template<class T> class ObjectList
{
public:
    explicit ObjectList(ObjectListModel::Filter filter = {}, ObjectListModel::Callback changed = {},
                        ObjectListModel::Callback cleared = {})
        : m_model(std::move(filter), std::move(changed), std::move(cleared))
    {
    }

    ObjectListModel *model() { return &m_model; }
    const ObjectListModel *model() const { return &m_model; }

    int count() const { return m_model.count(); }
    // The item as T; null when it is not a T or is gone.
    T *at(int position) const { return qobject_cast<T *>(m_model.at(position)); }

    // The first position whose item satisfies the predicate; -1 when none does.
    template<class Predicate> int indexOf(Predicate predicate) const
    {
        for (int position = 0; position < m_model.count(); ++position) {
            if (predicate(at(position)))
                return position;
        }
        return -1;
    }

    QQmlListProperty<T> qmlList()
    {
        return QQmlListProperty<T>(&m_model, this, &ObjectList::qmlAppend, &ObjectList::qmlCount,
                                   &ObjectList::qmlAt, &ObjectList::qmlClear);
    }

private:
    static ObjectList *self(QQmlListProperty<T> *property)
    {
        return static_cast<ObjectList *>(property->data);
    }
    static void qmlAppend(QQmlListProperty<T> *property, T *item)
    {
        self(property)->m_model.append(item, true);
    }
    static int qmlCount(QQmlListProperty<T> *property) { return self(property)->count(); }
    static T *qmlAt(QQmlListProperty<T> *property, int position) { return self(property)->at(position); }
    static void qmlClear(QQmlListProperty<T> *property) { self(property)->m_model.clear(true); }

    ObjectListModel m_model;
};
