/*
 * Declares QObject links to units, groups and users that can be put in lists and read as
 * properties. LinkObject supplies the id and the target; these classes add the properties and the
 * forwarding calls. The target classes are only forward declared, so a source file that calls id()
 * or setTarget() on a link must include the target's own header.
 */
#pragma once

#include "LatinValue.h"
#include "LinkObject.h"
#include "NotEmptyString.h"

#include <QObject>

namespace logic::ou {

class OrganizationalUnit;
class SecurityGroup;
class User;

// A link to a unit; a link made from a unit is that unit's child.
class LinkUnit : public QObject, public LinkObject<OrganizationalUnit>
{
    Q_OBJECT
    Q_PROPERTY(NotEmptyString name READ name CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    // The target as a QObject (the unit's header needs this one).
    Q_PROPERTY(QObject *object READ targetObject CONSTANT)

public:
    // Q_INVOKABLE lets the meta-object system create an empty link, with id -1 and no target.
    Q_INVOKABLE explicit LinkUnit(QObject *parent = nullptr);
    // Starts without a target; id() returns the given id until one is set.
    LinkUnit(int id, QObject *parent);
    explicit LinkUnit(OrganizationalUnit *unit);

    LinkUnit &operator=(const LinkUnit &other);
    LinkUnit &operator=(OrganizationalUnit *unit);

    bool isEditable() const;
    NotEmptyString name() const;
    QString path() const;
    QObject *targetObject() const;

    void appendChild(OrganizationalUnit *unit, bool recursive);
    void appendChild(SecurityGroup *group, bool recursive);
    void appendChild(User *user, bool recursive);
    void removeChild(OrganizationalUnit *unit, bool recursive);
    void removeChild(SecurityGroup *group, bool recursive);
    void removeChild(User *user, bool recursive);
    void appendLink(SecurityGroup *group, bool recursive);
    void appendAdmin(User *user, bool recursive);
};

// A link to a security group; one made from a group is that group's child. Its properties are
// CONSTANT, so QML bindings are not told when the target changes.
class LinkGroup : public QObject, public LinkObject<SecurityGroup>
{
    Q_OBJECT
    Q_PROPERTY(NotEmptyString name READ name CONSTANT)
    Q_PROPERTY(QObject *object READ targetObject CONSTANT)

public:
    Q_INVOKABLE explicit LinkGroup(QObject *parent = nullptr);
    LinkGroup(int id, QObject *parent);
    explicit LinkGroup(SecurityGroup *group);

    LinkGroup &operator=(const LinkGroup &other);
    LinkGroup &operator=(SecurityGroup *group);

    QObject *targetObject() const;
    bool isEditable() const;
    // Before the link is resolved this returns a placeholder with the id, not the real name.
    NotEmptyString name() const;

    void appendGroup(SecurityGroup *group, bool recursive);
    void appendRevertGroup(SecurityGroup *group, bool recursive);
};

// A link to a user, with the same lifetime rule as the other two. login and name share one
// placeholder text while there is no target.
class LinkUser : public QObject, public LinkObject<User>
{
    Q_OBJECT
    Q_PROPERTY(LatinValue login READ login CONSTANT)
    Q_PROPERTY(NotEmptyString name READ name CONSTANT)
    Q_PROPERTY(QObject *object READ targetObject CONSTANT)

public:
    Q_INVOKABLE explicit LinkUser(QObject *parent = nullptr);
    LinkUser(int id, QObject *parent);
    explicit LinkUser(User *user);

    LinkUser &operator=(const LinkUser &other);
    LinkUser &operator=(User *user);

    QObject *targetObject() const;
    bool isEditable() const;
    LatinValue login() const;
    NotEmptyString name() const;

    void appendLink(SecurityGroup *group, bool recursive);
};

} // namespace logic::ou
