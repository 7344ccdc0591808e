#pragma once

#include <QRegExp>
#include <QSortFilterProxyModel>

namespace presenter {

// A sort/filter proxy whose sort role is chosen by role name, whose row count
// is a notified property, and which offers wildcard text filters.
class BaseProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QByteArray sortRole READ sortRole WRITE setSortRole)
    Q_PROPERTY(Qt::SortOrder sortOrder READ sortOrder WRITE setSortOrder)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit BaseProxyModel(QObject *parent = nullptr);

    void setSortRole(const QByteArray &name);
    QByteArray sortRole() const { return m_sortRoleName; }
    int roleKey(const QByteArray &name) const;
    void setSortOrder(const Qt::SortOrder &order);
    QHash<int, QByteArray> roleNames() const override;
    virtual int count() const;

    Q_INVOKABLE void reset();
    Q_INVOKABLE int sourceRow(int row) const;

signals:
    void countChanged(int count);

protected:
    bool filter(QRegExp pattern, const QModelIndex &index, int role) const;
    bool preFilter(const QString &text, const QModelIndex &index, int role) const;
    bool middleFilter(const QString &text, const QModelIndex &index, int role) const;
    bool postFilter(const QString &text, const QModelIndex &index, int role) const;
    // A pattern compiled once: "*text*", wildcard syntax, any case.
    static QRegExp middlePattern(const QString &text);
    bool matches(const QRegExp &pattern, const QModelIndex &index, int role) const;

private:
    QByteArray m_sortRoleName;
};

} // namespace presenter
