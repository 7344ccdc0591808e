/*
 * Carries out the owner changes shared by the organisation objects. Setting an owner updates the
 * link first and attaches afterwards, because attachToOwner() works on the link's target;
 * ownerChanged() comes last, when link and parent are in place.
 */
#include "BaseObject.h"

#include "Links.h"
#include "OrganizationalUnit.h"

namespace logic::ou {

BaseObject::BaseObject(QObject *parent)
    : QuorvelObject(parent)
    , m_owner(new LinkUnit(this))
{
}

void BaseObject::setOwnerLink(LinkUnit *unit, bool recursive, bool reparent)
{
    // A null link is ignored; removing the owner is the work of clearOwner().
    if (unit == m_owner || !unit)
        return;
    m_owner = unit;
    if (reparent && unit->object())
        setParent(unit->object());
    if (recursive)
        attachToOwner();
    emit ownerChanged(m_owner);
}

void BaseObject::setOwnerUnit(OrganizationalUnit *unit, bool recursive, bool reparent)
{
    if (m_owner->object() == unit)
        return;
    if (unit) {
        m_owner->setTarget(unit);
        if (reparent)
            setParent(unit);
    } else {
        m_owner->dropTarget();
    }
    if (recursive)
        attachToOwner();
    emit ownerChanged(m_owner);
}

void BaseObject::clearOwner(bool recursive, bool reparent)
{
    // Must come before the target is cleared: detachFromOwner() needs the old target to remove
    // this object from it.
    if (recursive)
        detachFromOwner();
    m_owner->setTarget(nullptr);
    if (reparent)
        setParent(nullptr);
    emit ownerChanged(m_owner);
}

} // namespace logic::ou

#include "moc_BaseObject.cpp"
