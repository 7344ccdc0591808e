#pragma once

#include "BaseProxyModel.h"

namespace presenter::ou {

// The filter proxies of the administration lists. Each compiles its wildcard
// pattern once per filter change.
class TextFilterProxyModel : public BaseProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)

public:
    explicit TextFilterProxyModel(QObject *parent = nullptr);

    QString filter() const { return m_filter; }
    void setFilter(const QString &text);

signals:
    void filterChanged(QString filter);

protected:
    QString m_filter;
    QRegExp m_pattern;
};

// Units whose name, or the name of a unit below, holds the text.
class UnitProxyModel : public TextFilterProxyModel
{
    Q_OBJECT
public:
    explicit UnitProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

// Groups by name.
class GroupProxyModel : public TextFilterProxyModel
{
    Q_OBJECT
public:
    explicit GroupProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

// Users by name or login.
class UserProxyModel : public TextFilterProxyModel
{
    Q_OBJECT
public:
    explicit UserProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

// Linked units by name, linked users by login (what their rows show) or name.
class LinkItemProxyModel : public TextFilterProxyModel
{
    Q_OBJECT
public:
    explicit LinkItemProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

} // namespace presenter::ou
