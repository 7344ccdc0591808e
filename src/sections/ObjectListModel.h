#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

#include <functional>

// A list of guarded QObject references with the one role "item". An object
// that is destroyed reads as null and keeps its row.
class ObjectListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int kItemRole = 1;

    using Filter = std::function<bool(QObject *)>;
    using Callback = std::function<void()>;

    // Each callable may be empty. filter: whether a notified append keeps the
    // object; changed: after a notified append or clear; cleared: on a
    // notified clear, before changed.
    explicit ObjectListModel(Filter filter = {}, Callback changed = {}, Callback cleared = {},
                             QObject *parent = nullptr);

    void append(QObject *object, bool notify);
    void clear(bool notify);

    int count() const { return m_items.size(); }
    // The object at the position; null when it is gone or the position is outside.
    QObject *at(int position) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Filter m_filter;
    Callback m_changed;
    Callback m_cleared;
    QList<QPointer<QObject>> m_items;
};
