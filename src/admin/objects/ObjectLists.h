#pragma once

#include <QList>
#include <QString>

namespace logic::ou {

class OrganizationalUnit;
class SecurityGroup;
class User;
class LinkUnit;
class LinkGroup;
class LinkUser;

// Ordered lists of pointers; they never own their elements.
class UnitList : public QList<OrganizationalUnit *>
{
public:
    using QList<OrganizationalUnit *>::QList;

    // Depth first, a unit before its children; the first match wins.
    OrganizationalUnit *findDepth(int id) const;
    // Exact, case-sensitive name.
    OrganizationalUnit *findDepth(const QString &name) const;
};

using GroupList = QList<SecurityGroup *>;
using UserList = QList<User *>;
using LinkUnitList = QList<LinkUnit *>;
using LinkGroupList = QList<LinkGroup *>;
using LinkUserList = QList<LinkUser *>;

} // namespace logic::ou
