/*
 * Presents a tree of organizational units to Qt views by walking the units' own child lists, so no
 * second copy of the structure is kept. Each valid index carries its unit's pointer, while an
 * invalid index stands for the root, which has no row itself. A unit's row is found by searching
 * its owner's list when an index for it is needed. The editing methods change that list between
 * the matching begin and end calls; a full reload is framed by beginReset() and endReset().
 */
#include "UnitModel.h"

#include "Links.h"
#include "OrganizationalUnit.h"

#include <QtDebug>

namespace presenter::ou {

using logic::ou::OrganizationalUnit;

UnitModel::UnitModel(OrganizationalUnit *root, QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(root)
{
}

OrganizationalUnit *UnitModel::unitOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<OrganizationalUnit *>(index.internalPointer()) : m_root;
}

QModelIndex UnitModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    OrganizationalUnit *parentUnit = unitOf(parent);
    // The bounds are tested before units.at(), which requires a row inside the list.
    if (!parentUnit || row >= parentUnit->childCount())
        return QModelIndex();
    return createIndex(row, 0, parentUnit->units.at(row));
}

QModelIndex UnitModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    return indexOfOwner(unitOf(index)->ownerUnit());
}

QModelIndex UnitModel::indexOfOwner(OrganizationalUnit *owner) const
{
    // Units directly below the root get an invalid parent index, which is how Qt marks the top
    // level.
    if (!owner || owner == m_root)
        return QModelIndex();
    OrganizationalUnit *grand = owner->ownerUnit();
    if (!grand)
        return QModelIndex();
    const int row = grand->units.indexOf(owner);
    return row < 0 ? QModelIndex() : createIndex(row, 0, owner);
}

int UnitModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children. An invalid parent has column -1, so it passes this test and the
    // root's children are counted.
    if (parent.column() > 0)
        return 0;
    OrganizationalUnit *unit = unitOf(parent);
    return unit ? unit->childCount() : 0;
}

int UnitModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant UnitModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    OrganizationalUnit *unit = unitOf(index);
    if (!unit)
        return QVariant();
    switch (role) {
    case NameRole:
        return unit->name().value();
    case UnitRole:
        return QVariant::fromValue(unit);
    case LinkUnitRole:
        return QVariant::fromValue(m_links.linkTo(unit));
    case IsEditableRole:
        return unit->isEditable();
    case IsRemovableRole:
        return unit->isEditable() && unit->units.isEmpty() && unit->users.isEmpty();
    default:
        return QVariant();
    }
}

Qt::ItemFlags UnitModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? QAbstractItemModel::flags(index) : Qt::NoItemFlags;
}

QHash<int, QByteArray> UnitModel::roleNames() const
{
    QHash<int, QByteArray> roles = QAbstractItemModel::roleNames();
    roles.insert(NameRole, "name");
    roles.insert(UnitRole, "unit");
    roles.insert(LinkUnitRole, "linkunit");
    roles.insert(IsEditableRole, "isEditable");
    roles.insert(IsRemovableRole, "isRemovable");
    return roles;
}

QModelIndex UnitModel::index(OrganizationalUnit *unit) const
{
    if (!unit || unit == m_root || !unit->ownerUnit())
        return QModelIndex();
    const int row = unit->ownerUnit()->units.indexOf(unit);
    return row < 0 ? QModelIndex() : createIndex(row, 0, unit);
}

// The unit must not be null; the callers test that first. Although const, this can change the
// unit: one without an owner has its owner pointed at the root.
OrganizationalUnit *UnitModel::ownerOrRoot(OrganizationalUnit *unit) const
{
    if (OrganizationalUnit *owner = unit->ownerUnit())
        return owner;
    unit->owner()->setTarget(m_root);
    return m_root;
}

void UnitModel::append(OrganizationalUnit *unit)
{
    if (!unit)
        return;
    OrganizationalUnit *owner = ownerOrRoot(unit);
    // Tested before beginInsertRows(), so a unit that is already listed sends no row signals.
    if (owner->units.contains(unit))
        return;
    const int row = owner->childCount();
    beginInsertRows(indexOfOwner(owner), row, row);
    owner->appendChild(unit, false);
    endInsertRows();
}

void UnitModel::change(OrganizationalUnit *unit)
{
    const QModelIndex at = index(unit);
    // The signal names no roles, so views treat all of them as changed. The root or an unlisted
    // unit has no valid index and is skipped.
    if (at.isValid())
        emit dataChanged(at, at);
}

void UnitModel::move(OrganizationalUnit *unit, OrganizationalUnit *newOwner)
{
    if (!unit)
        return;
    OrganizationalUnit *oldOwner = ownerOrRoot(unit);
    OrganizationalUnit *target = newOwner ? newOwner : m_root;
    // A unit cannot move below itself: that would cut it out of the tree.
    if (unit->isSelfOrAncestorOf(target))
        return;
    const int row = oldOwner->units.indexOf(unit);
    if (row < 0) {
        append(unit);
        return;
    }
    // Both parents and the destination are read before the unit leaves its list, because
    // beginMoveRows() takes positions as they are before the move.
    const QModelIndex from = indexOfOwner(oldOwner);
    const QModelIndex to = indexOfOwner(target);
    const int destination = target->childCount();
    const auto attach = [unit, target] {
        if (unit->ownerUnit() == target)
            target->appendChild(unit, false);
        else
            unit->setOwner(target, true);
    };
    // With three children, the last one has row 2 and destination 3, and 2 == 3 - 1: it is in
    // place already. beginMoveRows() refuses such a move, which would otherwise end in a needless
    // removal and insertion below.
    const bool sameSpot = oldOwner == target && row == destination - 1;
    if (sameSpot)
        return;
    if (beginMoveRows(from, row, row, to, destination)) {
        oldOwner->units.removeAt(row);
        attach();
        endMoveRows();
        return;
    }
    // Reached when beginMoveRows() refuses the move; the same change is then announced as a
    // removal and an insertion.
    beginRemoveRows(from, row, row);
    oldOwner->units.removeAt(row);
    endRemoveRows();
    const int insertAt = target->childCount();
    // The target's index is made anew, as the removal may have shifted it: a target at row 1
    // beside a unit at row 0 is now at row 0.
    beginInsertRows(indexOfOwner(target), insertAt, insertAt);
    attach();
    endInsertRows();
}

void UnitModel::remove(OrganizationalUnit *unit)
{
    if (!unit)
        return;
    OrganizationalUnit *owner = ownerOrRoot(unit);
    const int row = owner->units.indexOf(unit);
    if (row < 0) {
        qCritical().noquote() << QStringLiteral("can't find unit ") + unit->name().value();
        return;
    }
    beginRemoveRows(indexOfOwner(owner), row, row);
    // The unit only leaves its owner's list; it is not deleted here.
    owner->units.removeAt(row);
    endRemoveRows();
}

void UnitModel::beginReset()
{
    // The caller rebuilds the tree between beginReset() and endReset(). The links made for the
    // earlier units are dropped at the start, so none is served for the new ones.
    beginResetModel();
    m_links.clear();
}

void UnitModel::endReset()
{
    endResetModel();
}

} // namespace presenter::ou

#include "moc_UnitModel.cpp"
