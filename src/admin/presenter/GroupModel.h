/*
 * Declares the item model that presents and edits the store's group list in place, and hands out
 * one link object per group.
 */
#pragma once

#include "LinkCache.h"
#include "ObjectLists.h"

#include <QAbstractListModel>

namespace presenter::ou {

// The store's list of all security groups.
class GroupModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { NameRole = Qt::UserRole + 1, GroupRole, LinkGroupRole, IsEditableRole };

    GroupModel(logic::ou::GroupList &groups, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // These three must be used for single changes; altering the list directly would leave the
    // views with stale rows.
    void append(logic::ou::SecurityGroup *group);
    void change(logic::ou::SecurityGroup *group);
    void remove(logic::ou::SecurityGroup *group);

    void beginReset();
    void endReset();

private:
    // Held by reference, so the list must outlive the model.
    logic::ou::GroupList &m_groups;
    // Mutable because data() is const yet creates missing links.
    mutable LinkCache<logic::ou::LinkGroup, logic::ou::SecurityGroup> m_links;
};

} // namespace presenter::ou
