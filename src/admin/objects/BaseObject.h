#pragma once

#include "Links.h"
#include "QuorvelObject.h"

namespace logic::ou {

class OrganizationalUnit;

// An organisation object: it belongs to a unit (its owner link) and may or
// may not be editable by the signed-in administrator.
class BaseObject : public QuorvelObject
{
    Q_OBJECT
    Q_PROPERTY(logic::ou::LinkUnit *owner READ owner)
    Q_PROPERTY(bool isEditable READ isEditable)

public:
    explicit BaseObject(QObject *parent = nullptr);

    LinkUnit *owner() const { return m_owner; }
    bool isEditable() const { return m_isEditable; }
    void setIsEditable(bool editable) { m_isEditable = editable; }

public slots:
    virtual void setOwner(logic::ou::LinkUnit *unit, bool recursive) = 0;
    void setOwner(logic::ou::LinkUnit *unit) { setOwner(unit, true); }
    virtual void setOwner(logic::ou::OrganizationalUnit *unit, bool recursive) = 0;
    void setOwner(logic::ou::OrganizationalUnit *unit) { setOwner(unit, true); }
    virtual void unsetOwner(bool recursive) = 0;
    void unsetOwner() { unsetOwner(true); }

signals:
    void ownerChanged(logic::ou::LinkUnit *owner);

protected:
    // The shared steps of the owner operations; `reparent` for units only.
    void setOwnerLink(LinkUnit *unit, bool recursive, bool reparent);
    void setOwnerUnit(OrganizationalUnit *unit, bool recursive, bool reparent);
    void clearOwner(bool recursive, bool reparent);
    // Forwards appendChild/removeChild of this object to the owner's target.
    virtual void attachToOwner() = 0;
    virtual void detachFromOwner() = 0;

    LinkUnit *m_owner = nullptr;
    bool m_isEditable = true;
};

} // namespace logic::ou
