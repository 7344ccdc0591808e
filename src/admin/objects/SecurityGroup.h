/*
 * Declares a group whose relations are kept from both sides: it holds links to units, users and
 * other groups, and those objects keep the group in lists of their own. Storage points the links
 * at loaded objects by id and drops those it cannot match. The append and remove methods take a
 * recursive flag for updating the other side; User passes false when it calls them, having already
 * changed its own list.
 */
#pragma once

#include "BaseObject.h"
#include "ObjectLists.h"
#include "StringValue.h"

namespace logic::ou {

// A security (visibility) group: the units and users linked to it and the
// groups it can see. revertGroups is the reverse side of discoverableGroups.
class SecurityGroup : public BaseObject
{
    Q_OBJECT
    Q_PROPERTY(StringValue guid READ guid WRITE setGuid NOTIFY guidChanged)
    Q_PROPERTY(int priority READ priority WRITE setPriority NOTIFY priorityChanged)

public:
    Q_INVOKABLE explicit SecurityGroup(QObject *parent = nullptr);

    bool isValid() const override { return true; }

    using BaseObject::setOwner;
    using BaseObject::unsetOwner;
    void setOwner(LinkUnit *unit, bool recursive) override;
    void setOwner(OrganizationalUnit *unit, bool recursive) override;
    void unsetOwner(bool recursive) override;

    virtual SecurityGroup *clone();
    void fromJson(const QJsonValue &value) override;
    QJsonValue toJson() const override;

    StringValue guid() const { return m_guid; }
    int priority() const { return m_priority; }

    LinkUnitList linkedUnits;
    LinkUserList linkedUsers;
    LinkGroupList discoverableGroups;
    // Plain pointers rather than links. Storage adds to them while resolving: if group 1 lists
    // group 2 as discoverable, group 2 gets group 1 here.
    GroupList revertGroups;

    void appendUnit(OrganizationalUnit *unit, bool recursive);
    void removeUnit(OrganizationalUnit *unit, bool recursive);
    void appendUser(User *user, bool recursive);
    void removeUser(User *user, bool recursive);
    void appendGroup(SecurityGroup *group, bool recursive);
    void removeGroup(SecurityGroup *group, bool recursive);
    void appendRevertGroup(SecurityGroup *group, bool recursive);
    void removeRevertGroup(SecurityGroup *group, bool recursive);

public slots:
    void setGuid(StringValue guid);
    void setPriority(int priority);

signals:
    void guidChanged(StringValue &guid);
    void priorityChanged(int priority);

protected:
    void attachToOwner() override;
    void detachFromOwner() override;

private:
    StringValue m_guid;
    int m_priority = 0;
};

} // namespace logic::ou
