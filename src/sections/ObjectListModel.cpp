/*
 * Serves guarded object pointers as the rows of a flat model, with the notify argument separating
 * quiet filling from changes that consult the callables. Rows are only added at the end or all
 * dropped at once, between Qt's begin and end calls, which keep attached views in step. data()
 * reads through at(), so a destroyed object comes out as null there too.
 */
#include "ObjectListModel.h"

ObjectListModel::ObjectListModel(Filter filter, Callback changed, Callback cleared, QObject *parent)
    : QAbstractListModel(parent)
    , m_filter(std::move(filter))
    , m_changed(std::move(changed))
    , m_cleared(std::move(cleared))
{
}

void ObjectListModel::append(QObject *object, bool notify)
{
    if (notify && m_filter && !m_filter(object))
        return;
    const int row = m_items.size();
    beginInsertRows(QModelIndex(), row, row);
    m_items.append(QPointer<QObject>(object));
    endInsertRows();
    if (notify && m_changed)
        m_changed();
}

void ObjectListModel::clear(bool notify)
{
    beginResetModel();
    m_items.clear();
    // The callbacks run inside the open reset with the list already empty: count() is 0 for them,
    // while views learn of it at endResetModel().
    if (notify) {
        if (m_cleared)
            m_cleared();
        if (m_changed)
            m_changed();
    }
    endResetModel();
}

QObject *ObjectListModel::at(int position) const
{
    if (position < 0 || position >= m_items.size())
        return nullptr;
    return m_items.at(position).data();
}

int ObjectListModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children below its rows.
    return parent.isValid() ? 0 : m_items.size();
}

QVariant ObjectListModel::data(const QModelIndex &index, int role) const
{
    if (role != kItemRole || !index.isValid() || index.row() >= m_items.size())
        return QVariant();
    return QVariant::fromValue(at(index.row()));
}

QHash<int, QByteArray> ObjectListModel::roleNames() const
{
    return {{kItemRole, QByteArrayLiteral("item")}};
}

#include "moc_ObjectListModel.cpp"
