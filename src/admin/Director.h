#pragma once

#include "Invite.h"
#include "OrganizationalUnit.h"

#include <QObject>

#include <functional>
#include <memory>

class ICommandHandler;

namespace QuorvelSettings {
class Settings;
}

namespace logic {
class Invite;
}

namespace presenter::ou {
class Presenter;
}

namespace logic::ou {

class Storage;
class OrganizationalUnit;
class SecurityGroup;
class User;
class LinkUnit;
class CacheUserList;
class CacheLinkUserList;
class CacheLinkUnitList;
class CacheLinkGroupList;

// The controller of the administration section: owns the store, the presenter
// and the invitation being prepared; each slot sends at most one request and
// reports the outcome through okMessage or errorMessage.
//
// Lifetimes: callbacks hold their targets through QPointer and do nothing once
// a load has deleted them; every request carries the Director as context, so
// none of its callbacks runs after the Director is gone. Edit sets the
// Director makes itself are released when their request ends, whatever the
// outcome.
class Director : public QObject
{
    Q_OBJECT
    Q_PROPERTY(logic::Invite *invite READ invite CONSTANT)
    Q_PROPERTY(logic::ou::OrganizationalUnit *rootUnit READ rootUnit CONSTANT)
    Q_PROPERTY(logic::ou::OrganizationalUnit *firstUnit READ firstUnit CONSTANT)
    // True while okMessage tells the outcome of a load the section made on
    // its own (a visit): the pages show that notice at once, in its place,
    // rather than growing it over what the visit has just shown.
    Q_PROPERTY(bool noticeInPlace READ noticeInPlace)

public:
    // settings: the policy and the server address a typed password is
    // stretched with; the process-wide ones when null.
    explicit Director(QObject *parent = nullptr, QuorvelSettings::Settings *settings = nullptr);
    ~Director() override;

    Invite *invite() const { return m_invite; }
    OrganizationalUnit *rootUnit() const;
    OrganizationalUnit *firstUnit() const;
    presenter::ou::Presenter *presenter() const { return m_presenter; }
    Storage *storage() const { return m_storage; }
    bool noticeInPlace() const { return m_noticeInPlace; }

public slots:
    void getAllList();
    // The load of a visit of the section: as getAllList, its success told in place.
    void loadOnVisit();
    void createUnit(logic::ou::OrganizationalUnit *unit);
    void createUnitClose(logic::ou::OrganizationalUnit *unit, logic::ou::CacheUserList *list);
    void createGroup(logic::ou::SecurityGroup *group);
    void createUser(logic::ou::User *user);
    void createUserAsAdmin(logic::ou::User *user);
    void createUnitFull(logic::ou::OrganizationalUnit *unit, logic::ou::CacheUserList *list);
    void createGroupFull(logic::ou::SecurityGroup *group, logic::ou::CacheLinkUserList *users,
                         logic::ou::CacheLinkGroupList *groups, logic::ou::CacheLinkUnitList *units);
    void createGroupClose(logic::ou::SecurityGroup *group, logic::ou::CacheLinkUnitList *units,
                          logic::ou::CacheLinkUserList *users);
    void createUserFull(logic::ou::User *user);
    void changeUnit(logic::ou::OrganizationalUnit *unit);
    void changeGroup(logic::ou::SecurityGroup *group);
    void changeUser(logic::ou::User *user);
    void deleteUnit(logic::ou::OrganizationalUnit *unit);
    void deleteGroup(logic::ou::SecurityGroup *group);
    void deleteUser(logic::ou::User *user);
    void moveUnit(logic::ou::OrganizationalUnit *unit, logic::ou::OrganizationalUnit *parentUnit);
    void moveGroup(logic::ou::SecurityGroup *group);
    void moveUser(logic::ou::User *user);
    void changeUsersToUnitAsAdmin(logic::ou::OrganizationalUnit *unit, logic::ou::CacheUserList *list);
    void changeUserToUnitAsAdmin(logic::ou::OrganizationalUnit *unit, logic::ou::User *user);
    void changeUserToLinkUnitAsAdmin(logic::ou::LinkUnit *unit, logic::ou::User *user);
    void changeUserToGroupLink(logic::ou::SecurityGroup *group, logic::ou::CacheLinkUserList *list);
    void changeUnitToGroupLink(logic::ou::SecurityGroup *group, logic::ou::CacheLinkUnitList *list);
    void changeGroupDiscoverable(logic::ou::SecurityGroup *group, logic::ou::CacheLinkGroupList *list);
    void createInvite();
    void sendInvite();

signals:
    void okMessage(QString message);
    void errorMessage(QString message);
    void beginResetData();
    void endResetData();
    // The server has created the user (it is in the store and the user list now).
    void userCreated(logic::ou::User *user);

private:
    void load(bool onVisit);
    // Sends unless an equal request is pending (then only its onAlreadyRunning runs).
    void send(std::unique_ptr<ICommandHandler> request);
    // Shared callbacks: failures show the request's text (a server error code
    // in the words of the error table), time-outs a fixed one.
    template<class Request> void setShared(Request &request);
    // A set the Director made goes when its request ends, whatever the outcome.
    template<class Request> void releaseWith(Request &request, QObject *editSet);
    QString timeoutText() const;
    // A callback that shows the text as an error.
    std::function<void()> reportError(const QString &text);
    bool checkUser(User *user, int minLogin, int minName);
    // Reports and refuses a typed password below the organisation's minimum.
    bool checkPassword(User *user);
    // Sends a checked new user; adminOfFirstUnit also makes the stored user an
    // administrator of the first unit the signed-in user may edit.
    void sendCreateUser(User *user, bool adminOfFirstUnit);
    void sendCreateUser(User *user, bool adminOfFirstUnit, const QString &passwordForm);
    // Refuses (and undoes, said why) a new login without a new password while
    // passwords are stretched, for which the login is part of the salt.
    bool checkLoginChange(User *user);
    // Calls then with the form a typed password is sent in: empty for the
    // password itself, its stretch for the user's login under the
    // organisation's stretch policy (made on the worker; nothing is called
    // when the user is gone meanwhile or the stretch failed, which is said).
    void withPasswordForm(User *user, std::function<void(User *user, const QString &form)> then);
    void sendAdmins(OrganizationalUnit *unit, CacheUserList *list, const QString &runningName, bool release);
    // The user joins or leaves the unit's administrators, as the user's admin flag says.
    void sendAdminFlag(OrganizationalUnit *unit, User *user, const QString &runningName);
    // Sends a changed membership set of a group (no request without changes);
    // the set is committed on success, deleted with the request when released.
    template<class Request, class List>
    void sendGroupLinks(SecurityGroup *group, List *list, bool release, const QString &donePrefix,
                        const QString &doneSuffix, const QString &busyText);
    void sendGroupUsers(SecurityGroup *group, CacheLinkUserList *list, bool release);
    void sendGroupUnits(SecurityGroup *group, CacheLinkUnitList *list, bool release);
    void sendGroupDiscoverable(SecurityGroup *group, CacheLinkGroupList *list, bool release);
    // Which edit sets of a group creation the Director made and releases.
    struct Owned
    {
        bool users;
        bool groups;
        bool units;
    };
    void createGroupChain(SecurityGroup *group, CacheLinkUserList *users, CacheLinkGroupList *groups,
                          CacheLinkUnitList *units, Owned owned);

    QuorvelSettings::Settings *m_settings;
    Storage *m_storage;
    presenter::ou::Presenter *m_presenter;
    Invite *m_invite;
    bool m_noticeInPlace = false;
};

} // namespace logic::ou
