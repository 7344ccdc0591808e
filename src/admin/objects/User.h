/*
 * Describes a user as an object with observable properties for views and forms. Edits go through
 * the slots, which announce changes by signal, while values such as the partner and the last
 * online time have a getter only and come from the loaded data. Relations to units and groups are
 * public lists, with methods that can update both sides at once. The owner functions override
 * those of the base class, which calls the protected hooks to attach or detach the user.
 */
#pragma once

#include "BaseObject.h"
#include "EmailValue.h"
#include "LatinValue.h"
#include "ObjectLists.h"
#include "PasswordValue.h"
#include "StringValue.h"

#include <QDateTime>

namespace logic::ou {

// A user of the organisation. The password is only ever sent as its Hash2.
class User : public BaseObject
{
    Q_OBJECT
    Q_PROPERTY(LatinValue login READ login WRITE setLogin NOTIFY loginChanged)
    Q_PROPERTY(EmailValue email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(bool isEnable READ isEnable WRITE setEnable NOTIFY enableChanged)
    Q_PROPERTY(bool isAdmin READ isAdmin WRITE setAdmin NOTIFY adminChanged)
    Q_PROPERTY(int maxSpace READ maxSpace WRITE setMaxSpace NOTIFY maxSpaceChanged)
    Q_PROPERTY(int usedSpace READ usedSpace WRITE setUsedSpace NOTIFY usedSpaceChanged)
    Q_PROPERTY(PasswordValue password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(StringValue company READ company WRITE setCompany NOTIFY companyChanged)
    Q_PROPERTY(StringValue position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(StringValue department READ department WRITE setDepartment NOTIFY departmentChanged)
    Q_PROPERTY(QDateTime lastOnline READ lastOnline)
    Q_PROPERTY(int partner READ partner)
    Q_PROPERTY(bool showLogin READ showLogin)

public:
    // Invokable, so the meta-object system can create a user from its class information.
    Q_INVOKABLE explicit User(QObject *parent = nullptr);

    bool isValid() const override { return true; }

    using BaseObject::setOwner;
    using BaseObject::unsetOwner;
    // Declaring these overloads would hide the others of the same name in the base class; the
    // using declarations above keep them visible.
    void setOwner(LinkUnit *unit, bool recursive) override;
    void setOwner(OrganizationalUnit *unit, bool recursive) override;
    void unsetOwner(bool recursive) override;

    void fromJson(const QJsonValue &value) override;
    QJsonValue toJson() const override;
    User *clone();

    LatinValue login() const { return m_login; }
    EmailValue email() const { return m_email; }
    bool isEnable() const { return m_isEnable; }
    bool isAdmin() const { return m_isAdmin; }
    // Has no setter and no change signal, so a view bound to it is not told when a new value is
    // read.
    QDateTime lastOnline() const { return m_lastOnline; }
    int maxSpace() const { return m_maxSpace; }
    int usedSpace() const { return m_usedSpace; }
    PasswordValue password() const { return m_password; }
    int partner() const { return m_partner; }
    StringValue company() const { return m_company; }
    StringValue position() const { return m_position; }
    StringValue department() const { return m_department; }
    bool showLogin() const;
    Q_INVOKABLE bool isCurrentUser() const;
    // The login the server knows the user by: read with the user, kept when
    // the server has taken a change; empty before the user is created.
    QString serverLogin() const { return m_serverLogin; }
    // Emits no signal and leaves the login itself alone.
    void setServerLogin(const QString &login) { m_serverLogin = login; }

    // Holds links, so an entry can carry a unit's id before the unit is known. Storage removes
    // entries whose id matches no loaded unit.
    LinkUnitList adminInUnits;
    // Holds groups linked to the user directly and, after a load, also those of the units above
    // it. A group found here therefore need not list this user among its own linked users.
    GroupList groups;

    // Use these rather than changing the lists by hand. With recursive true the group or unit is
    // updated as well; with false only this side changes, which is what the other side needs when
    // it makes the call.
    void appendLink(SecurityGroup *group, bool recursive);
    void removeLink(SecurityGroup *group, bool recursive);
    void appendLink(OrganizationalUnit *unit, bool recursive);
    void removeLink(OrganizationalUnit *unit, bool recursive);

public slots:
    void setLogin(LatinValue login);
    void setEmail(EmailValue email);
    void setEnable(bool isEnable);
    // The forms without an argument can be connected to signals that carry none. Connecting by
    // function pointer needs an explicit choice of overload.
    void setEnable() { setEnable(true); }
    void setDisable() { setEnable(false); }
    void setAdmin(bool isAdmin);
    void setAdmin() { setAdmin(true); }
    void setSimpleUser() { setAdmin(false); }
    void setMaxSpace(int space);
    void setUsedSpace(int space);
    void setPassword(PasswordValue password);
    void setCompany(StringValue company);
    void setPosition(StringValue position);
    void setDepartment(StringValue department);

signals:
    void loginChanged(LatinValue login);
    void emailChanged(EmailValue email);
    void enableChanged(bool isEnable);
    void adminChanged(bool isAdmin);
    void maxSpaceChanged(int space);
    void usedSpaceChanged(int space);
    void passwordChanged(PasswordValue password);
    void companyChanged(StringValue company);
    void positionChanged(StringValue position);
    void departmentChanged(StringValue department);

protected:
    void attachToOwner() override;
    void detachFromOwner() override;

private:
    LatinValue m_login;
    // A plain string, not a LatinValue, taken from the login when the user is read.
    QString m_serverLogin;
    EmailValue m_email;
    bool m_isEnable = true;
    bool m_isAdmin = false;
    QDateTime m_lastOnline;
    int m_maxSpace = 0;
    int m_usedSpace = 0;
    PasswordValue m_password;
    int m_partner = 0;
    StringValue m_company;
    StringValue m_position;
    StringValue m_department;
};

} // namespace logic::ou
