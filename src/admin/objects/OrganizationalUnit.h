/*
 * Declares a node of the organisation tree and the lists that tie it to other objects. Entries in
 * units, users and groups are matched by an owner link on the other object, while linkedGroups and
 * admins leave the owner alone. The lists are public, so code that edits them directly must keep
 * the other side in step itself; the append and remove methods do so when recursive is true.
 * child, childCount, columnCount and row give the kind of access a tree model needs and count
 * child units only.
 */
#pragma once

#include "BaseObject.h"
#include "ObjectLists.h"
#include "StringValue.h"

namespace logic::ou {

// A unit of the organisation tree with its users, owned groups, linked groups
// and administrators. The lists never own; destroyDepth deletes through them.
class OrganizationalUnit : public BaseObject
{
    Q_OBJECT
    Q_PROPERTY(StringValue guid READ guid WRITE setGuid NOTIFY guidChanged)
    Q_PROPERTY(int priority READ priority WRITE setPriority NOTIFY priorityChanged)
    Q_PROPERTY(QString path READ path)

public:
    Q_INVOKABLE explicit OrganizationalUnit(QObject *parent = nullptr);

    // Accepts units without a name too, which the base test would reject.
    bool isValid() const override { return true; }

    using BaseObject::setOwner;
    using BaseObject::unsetOwner;
    // Overriding some overloads hides the base class's others, hence the using lines above.
    void setOwner(LinkUnit *unit, bool recursive) override;
    void setOwner(OrganizationalUnit *unit, bool recursive) override;
    void unsetOwner(bool recursive) override;

    void fromJson(const QJsonValue &value) override;
    QJsonValue toJson() const override;
    OrganizationalUnit *clone();

    StringValue guid() const { return m_guid; }
    int priority() const { return m_priority; }

    UnitList units;
    UserList users;
    GroupList groups;
    GroupList linkedGroups;
    UserList admins;

    void appendChild(OrganizationalUnit *unit, bool recursive);
    void removeChild(OrganizationalUnit *unit, bool recursive);
    void appendChild(SecurityGroup *group, bool recursive);
    void removeChild(SecurityGroup *group, bool recursive);
    void appendChild(User *user, bool recursive);
    void removeChild(User *user, bool recursive);
    void appendLink(SecurityGroup *group, bool recursive);
    void removeLink(SecurityGroup *group, bool recursive);
    void appendAdmin(User *user, bool recursive);
    void removeAdmin(User *user, bool recursive);

    OrganizationalUnit *child(int row) const;
    int childCount() const { return units.size(); }
    int columnCount() const { return 1; }
    int row() const;
    int indexOf(OrganizationalUnit *unit) const { return units.indexOf(unit); }
    // Takes the child out of the list only; removeChild with recursive true also clears the
    // child's owner.
    void remove(OrganizationalUnit *unit) { units.removeAll(unit); }
    void removeAt(int index);
    void clear();
    // Looks at the units below, not at this one.
    OrganizationalUnit *findDepth(int id) const { return units.findDepth(id); }
    OrganizationalUnit *findDepth(const QString &name) const { return units.findDepth(name); }
    void destroyDepth();
    bool hasText(const QString &text) const;
    QString path() const;
    // The unit its owner link points to, or null.
    OrganizationalUnit *ownerUnit() const;
    // True when `unit` is this unit or lies below it.
    bool isSelfOrAncestorOf(const OrganizationalUnit *unit) const;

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
