/*
 * Declares a Qt item model over a unit tree that lives outside it. Views read through the
 * overridden methods, while the code that changes units calls append(), change(), move() and
 * remove() so that the tree and the views stay in step.
 */
#pragma once

#include "LinkCache.h"

#include <QAbstractItemModel>

namespace logic::ou {
class OrganizationalUnit;
class LinkUnit;
} // namespace logic::ou

namespace presenter::ou {

// The unit tree below the store's root unit, one column.
class UnitModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // The values start above Qt::UserRole to stay clear of Qt's own roles. A new role needs a case
    // in data() and a name in roleNames().
    enum Role { NameRole = Qt::UserRole + 1, UnitRole, LinkUnitRole, IsEditableRole, IsRemovableRole };

    UnitModel(logic::ou::OrganizationalUnit *root, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    QModelIndex index(logic::ou::OrganizationalUnit *unit) const;
    void append(logic::ou::OrganizationalUnit *unit);
    void change(logic::ou::OrganizationalUnit *unit);
    void move(logic::ou::OrganizationalUnit *unit, logic::ou::OrganizationalUnit *newOwner);
    void remove(logic::ou::OrganizationalUnit *unit);

    void beginReset();
    void endReset();

private:
    logic::ou::OrganizationalUnit *unitOf(const QModelIndex &index) const;
    // The unit's owner unit; a unit without one is given the root.
    logic::ou::OrganizationalUnit *ownerOrRoot(logic::ou::OrganizationalUnit *unit) const;
    QModelIndex indexOfOwner(logic::ou::OrganizationalUnit *owner) const;

    // Set once in the constructor and not deleted by the model, so a reload has to fill this same
    // object.
    logic::ou::OrganizationalUnit *m_root;
    // Mutable because data() is const and asks it for links.
    mutable LinkCache<logic::ou::LinkUnit, logic::ou::OrganizationalUnit> m_links;
};

} // namespace presenter::ou
