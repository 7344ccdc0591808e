/*
 * Implements links that hold an id and, once resolved, a pointer to the unit, group or user
 * itself. Calls on a link are passed to the target; with no target, changes are ignored and
 * getters return a placeholder name, an empty path, null or false. Assigning a target takes the id
 * from it, while copying a link copies both fields. A link made from a target is its child in the
 * QObject tree, and a link made from an id belongs to the given parent.
 */
#include "Links.h"

#include "OrganizationalUnit.h"
#include "SecurityGroup.h"
#include "User.h"

namespace logic::ou {

namespace {

// Builds a name that shows the id: kind "unit" with id 7 gives "unit 7".
QString fallback(const char *kind, int id)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(id);
}

} // namespace

LinkUnit::LinkUnit(QObject *parent)
    : QObject(parent)
{
}

LinkUnit::LinkUnit(int id, QObject *parent)
    : QObject(parent)
    , LinkObject(id)
{
}

// The exact pointer type selects this overload; the same unit passed as a QObject pointer would
// give an empty link with id -1. As the unit's child, the link is deleted along with it.
LinkUnit::LinkUnit(OrganizationalUnit *unit)
    : QObject(unit)
    , LinkObject(unit)
{
}

// Written by hand because QObject cannot be copied. The QObject parent stays as it was, so the
// link's lifetime does not change.
LinkUnit &LinkUnit::operator=(const LinkUnit &other)
{
    m_id = other.m_id;
    m_object = other.m_object;
    return *this;
}

// A null unit clears the target and sets the id to -1.
LinkUnit &LinkUnit::operator=(OrganizationalUnit *unit)
{
    setTarget(unit);
    return *this;
}

// The conversion to a QObject pointer needs the full class, which the links header only declares.
QObject *LinkUnit::targetObject() const
{
    return m_object;
}

bool LinkUnit::isEditable() const
{
    return m_object && m_object->isEditable();
}

NotEmptyString LinkUnit::name() const
{
    return m_object ? m_object->name() : NotEmptyString(fallback("unit", m_id));
}

QString LinkUnit::path() const
{
    return m_object ? m_object->path() : QString();
}

// Does nothing without a target, so OrganizationalUnit::attachToOwner can call it without checking
// for one.
void LinkUnit::appendChild(OrganizationalUnit *unit, bool recursive)
{
    if (m_object)
        m_object->appendChild(unit, recursive);
}

void LinkUnit::appendChild(SecurityGroup *group, bool recursive)
{
    if (m_object)
        m_object->appendChild(group, recursive);
}

void LinkUnit::appendChild(User *user, bool recursive)
{
    if (m_object)
        m_object->appendChild(user, recursive);
}

void LinkUnit::removeChild(OrganizationalUnit *unit, bool recursive)
{
    if (m_object)
        m_object->removeChild(unit, recursive);
}

void LinkUnit::removeChild(SecurityGroup *group, bool recursive)
{
    if (m_object)
        m_object->removeChild(group, recursive);
}

void LinkUnit::removeChild(User *user, bool recursive)
{
    if (m_object)
        m_object->removeChild(user, recursive);
}

void LinkUnit::appendLink(SecurityGroup *group, bool recursive)
{
    if (m_object)
        m_object->appendLink(group, recursive);
}

void LinkUnit::appendAdmin(User *user, bool recursive)
{
    if (m_object)
        m_object->appendAdmin(user, recursive);
}

LinkGroup::LinkGroup(QObject *parent)
    : QObject(parent)
{
}

LinkGroup::LinkGroup(int id, QObject *parent)
    : QObject(parent)
    , LinkObject(id)
{
}

LinkGroup::LinkGroup(SecurityGroup *group)
    : QObject(group)
    , LinkObject(group)
{
}

LinkGroup &LinkGroup::operator=(const LinkGroup &other)
{
    m_id = other.m_id;
    m_object = other.m_object;
    return *this;
}

LinkGroup &LinkGroup::operator=(SecurityGroup *group)
{
    setTarget(group);
    return *this;
}

QObject *LinkGroup::targetObject() const
{
    return m_object;
}

bool LinkGroup::isEditable() const
{
    return m_object && m_object->isEditable();
}

NotEmptyString LinkGroup::name() const
{
    return m_object ? m_object->name() : NotEmptyString(fallback("group", m_id));
}

// The recursive flag is passed on, so the target decides whether the other group is updated too.
void LinkGroup::appendGroup(SecurityGroup *group, bool recursive)
{
    if (m_object)
        m_object->appendGroup(group, recursive);
}

void LinkGroup::appendRevertGroup(SecurityGroup *group, bool recursive)
{
    if (m_object)
        m_object->appendRevertGroup(group, recursive);
}

LinkUser::LinkUser(QObject *parent)
    : QObject(parent)
{
}

LinkUser::LinkUser(int id, QObject *parent)
    : QObject(parent)
    , LinkObject(id)
{
}

LinkUser::LinkUser(User *user)
    : QObject(user)
    , LinkObject(user)
{
}

LinkUser &LinkUser::operator=(const LinkUser &other)
{
    m_id = other.m_id;
    m_object = other.m_object;
    return *this;
}

LinkUser &LinkUser::operator=(User *user)
{
    setTarget(user);
    return *this;
}

QObject *LinkUser::targetObject() const
{
    return m_object;
}

bool LinkUser::isEditable() const
{
    return m_object && m_object->isEditable();
}

// The placeholder text is plain ASCII, for example "user 12".
LatinValue LinkUser::login() const
{
    return m_object ? m_object->login() : LatinValue(fallback("user", m_id));
}

NotEmptyString LinkUser::name() const
{
    return m_object ? m_object->name() : NotEmptyString(fallback("user", m_id));
}

void LinkUser::appendLink(SecurityGroup *group, bool recursive)
{
    if (m_object)
        m_object->appendLink(group, recursive);
}

} // namespace logic::ou

#include "moc_Links.cpp"
