/*
 * Carries out the administration section's operations on units, groups, users and invites as
 * asynchronous server requests. A method typically builds a command, gives it callbacks and passes
 * it to send(), which hands it to the request layer or ends it when the same one is pending. The
 * presenter's models are changed from onDone, so the lists follow what the server accepted;
 * outcomes reach the interface through okMessage and errorMessage. Creating a unit or a group can
 * start further requests from onDone, and edit sets made here are tied to the requests that use
 * them.
 */
#include "Director.h"

#include "BulkCommands.h"
#include "CacheList.h"
#include "CommandManager.h"
#include "CreateCommands.h"
#include "EditSetModels.h"
#include "ErrorList.h"
#include "GetAllList.h"
#include "GroupModel.h"
#include "Invite.h"
#include "InviteCommands.h"
#include "Links.h"
#include "ObjectCommands.h"
#include "OrganizationalUnit.h"
#include "Parameters.h"
#include "PasswordStrength.h"
#include "PasswordStretch.h"
#include "Presenter.h"
#include "SecurityGroup.h"
#include "Settings.h"
#include "Storage.h"
#include "UnitModel.h"
#include "User.h"
#include "UserModel.h"
#include "admin_logging.h"

#include <QPointer>

namespace logic::ou {

namespace {

constexpr int kMaxNameLength = 49;

QString nameOf(const QuorvelObject *object)
{
    // Null gives an empty name, so a message can still be put together for a pointer that has
    // cleared itself.
    return object ? object->name().value() : QString();
}

QString loginOf(const User *user)
{
    return user ? user->login().value() : QString();
}

} // namespace

// The presenter is built from *m_storage, and members are initialised in the order the class
// declares them, so m_storage has to stay declared before m_presenter. Without settings passed in,
// the shared instance is used.
Director::Director(QObject *parent, QuorvelSettings::Settings *settings)
    : QObject(parent)
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
    , m_storage(new Storage(this))
    , m_presenter(new presenter::ou::Presenter(*m_storage, this))
    , m_invite(new Invite(this))
{
}

Director::~Director() = default;

OrganizationalUnit *Director::rootUnit() const
{
    return m_storage->rootUnit();
}

OrganizationalUnit *Director::firstUnit() const
{
    OrganizationalUnit *unit = m_storage->rootUnit();
    // Goes down through the first child at each level until an editable unit turns up. If the root
    // is not editable but its first child is, that child is returned. A branch with no editable
    // unit ends at its childless unit, so the result may be one that is not editable.
    while (!unit->isEditable() && !unit->units.isEmpty())
        unit = unit->units.first();
    return unit;
}

void Director::send(std::unique_ptr<ICommandHandler> request)
{
    request->setContext(this);
    CommandManager *manager = CommandManager::Context::s_manager;
    if (!manager) {
        qCWarning(lcOuDirector) << "no request layer; dropped" << request->name();
        request->expire();
        return;
    }
    // A request is held back only if one with its name is pending and isSame() agrees. The new one
    // then gets alreadyRunning() and is destroyed on return, which is why methods that own an edit
    // set release it in onAlreadyRunning too.
    const ICommandHandler *pending = manager->find(request->name());
    if (pending && pending->isSame(request.get())) {
        request->alreadyRunning();
        return;
    }
    manager->sendRequest(std::move(request));
}

QString Director::timeoutText() const
{
    return tr("Сервер не отвечает");
}

std::function<void()> Director::reportError(const QString &text)
{
    // The text is put together when the request is built, so it shows the object's name as it was
    // then and does not need the object later.
    return [this, text] { emit errorMessage(text); };
}

template<class Request> void Director::setShared(Request &request)
{
    // ResponseError::Error marks a refusal by the server: its raw text goes to the log, and
    // ErrorList makes the text the user sees. Other errors bring a text that is shown as it is.
    // This overwrites onFail and onTimeout, so it has to be called before a method sets its own.
    request.onFail = [this](ResponseError error, const QString &text) {
        if (error != ResponseError::Error) {
            emit errorMessage(text);
            return;
        }
        qCInfo(lcOuDirector).noquote() << "server refused:" << text;
        emit errorMessage(ErrorList::failureText(text));
    };
    request.onTimeout = [this] { emit errorMessage(timeoutText()); };
}

template<class Request> void Director::releaseWith(Request &request, QObject *editSet)
{
    // Call this last: it replaces onFinished and wraps the onTimeout and onAlreadyRunning found at
    // that moment, so a callback assigned later would drop the release. The set is held by a
    // pointer that clears itself, and deleting null does nothing, so a set that is already gone is
    // not deleted twice.
    QPointer<QObject> set(editSet);
    const auto release = [set] { delete set.data(); };
    // onDone commits the set, so it has to run before onFinished deletes it.
    request.onFinished = [release](bool) { release(); };
    const auto timeout = request.onTimeout;
    request.onTimeout = [timeout, release] {
        if (timeout)
            timeout();
        release();
    };
    const auto running = request.onAlreadyRunning;
    request.onAlreadyRunning = [running, release] {
        if (running)
            running();
        release();
    };
}

void Director::getAllList()
{
    load(false);
}

void Director::loadOnVisit()
{
    load(true);
}

void Director::load(bool onVisit)
{
    emit beginResetData();
    auto request = std::make_unique<command::ou::GetAllList>(m_storage);
    setShared(*request);
    request->onDone = [this, onVisit](command::ou::AllLists &&lists) {
        auto &[units, groups, users] = lists;
        m_storage->setList(units, groups, users);
        // The invite's unit is dropped with each new set of lists, so it has to be set again after
        // a reload.
        m_invite->setUnit(nullptr);
        // The flag is up only while okMessage is emitted, so a receiver has to read it in a direct
        // connection; one that runs later finds it false. A load through getAllList() leaves it
        // false.
        m_noticeInPlace = onVisit;
        emit okMessage(tr("Данные успешно получены"));
        m_noticeInPlace = false;
        emit endResetData();
    };
    request->onAlreadyRunning = reportError(tr("Данные в процессе получения"));
    send(std::move(request));
}

void Director::createUnit(OrganizationalUnit *unit)
{
    if (!unit)
        return;
    auto request = std::make_unique<command::ou::CreateUnit>(unit);
    setShared(*request);
    // The answer comes later, and the unit may have been destroyed by then. The tracking pointer
    // is null in that case and the answer changes nothing. The same guard appears in the callbacks
    // below.
    QPointer<OrganizationalUnit> target(unit);
    request->onDone = [this, target](OrganizationalUnit *) {
        if (!target)
            return;
        m_storage->addUnit(target);
        m_presenter->unitModel()->append(target);
        emit okMessage(tr("отдел ") + nameOf(target) + tr(" успешно создан"));
    };
    request->onAlreadyRunning = reportError(tr("Отдел ") + nameOf(unit) + tr(" в процессе создания"));
    send(std::move(request));
}

void Director::createUnitFull(OrganizationalUnit *unit, CacheUserList *list)
{
    if (!unit)
        return;
    auto request = std::make_unique<command::ou::CreateUnit>(unit);
    setShared(*request);
    QPointer<OrganizationalUnit> target(unit);
    QPointer<CacheUserList> admins(list);
    request->onDone = [this, target, admins](OrganizationalUnit *) {
        if (!target)
            return;
        m_presenter->unitModel()->append(target);
        // The administrators can only follow once the server has the unit, so their request starts
        // from here. It is a separate request with its own message, and its failure does not undo
        // the unit.
        if (admins)
            changeUsersToUnitAsAdmin(target, admins);
        emit okMessage(tr("отдел ") + nameOf(target) + tr(" успешно создан"));
    };
    request->onAlreadyRunning = reportError(tr("Отдел ") + nameOf(unit) + tr(" в процессе создания"));
    send(std::move(request));
}

void Director::createUnitClose(OrganizationalUnit *unit, CacheUserList *list)
{
    if (!unit)
        return;
    auto request = std::make_unique<command::ou::CreateUnit>(unit);
    setShared(*request);
    QPointer<OrganizationalUnit> target(unit);
    QPointer<CacheUserList> admins(list);
    request->onDone = [this, target, admins](OrganizationalUnit *) {
        if (!target)
            return;
        m_presenter->unitModel()->append(target);
        if (admins)
            changeUsersToUnitAsAdmin(target, admins);
        // The new unit gets a group of the same name with three edit sets: one for users with
        // nothing added, one with the unit itself, and one that makes the group discoverable to
        // itself. All three sets are made here, so all three flags hand them to the chain for
        // deletion.
        auto *group = new SecurityGroup;
        group->setName(target->name());
        group->setOwner(target.data(), false);
        m_storage->addGroup(group);
        auto *users = new CacheLinkUserList(group->linkedUsers, this);
        auto *units = new CacheLinkUnitList(group->linkedUnits, this);
        units->append(new LinkUnit(target.data()));
        auto *groups = new CacheLinkGroupList(group->discoverableGroups, this);
        groups->append(new LinkGroup(group));
        createGroupChain(group, users, groups, units, {true, true, true});
        emit okMessage(tr("отдел ") + nameOf(target) + tr(" успешно создан"));
    };
    request->onAlreadyRunning = reportError(tr("Отдел ") + nameOf(unit) + tr(" в процессе создания"));
    send(std::move(request));
}

void Director::createGroup(SecurityGroup *group)
{
    if (!group)
        return;
    auto request = std::make_unique<command::ou::CreateGroup>(group);
    setShared(*request);
    QPointer<SecurityGroup> target(group);
    request->onDone = [this, target](SecurityGroup *) {
        if (!target)
            return;
        m_storage->addGroup(target);
        m_presenter->groupModel()->append(target);
        emit okMessage(tr("Группа видимости ") + nameOf(target) + tr(" успешно создана"));
    };
    request->onAlreadyRunning = reportError(tr("Группа ") + nameOf(group) + tr(" в процессе создания"));
    send(std::move(request));
}

void Director::createGroupFull(SecurityGroup *group, CacheLinkUserList *users, CacheLinkGroupList *groups,
                               CacheLinkUnitList *units)
{
    createGroupChain(group, users, groups, units, {false, false, false});
}

void Director::createGroupClose(SecurityGroup *group, CacheLinkUnitList *units, CacheLinkUserList *users)
{
    if (!group)
        return;
    // A closed group sees itself; that edit set is ours and goes with its request.
    auto *groups = new CacheLinkGroupList(group->discoverableGroups, this);
    groups->append(new LinkGroup(group));
    // Only the second flag, for the groups set made here, is true; the users and units sets stay
    // with the caller.
    createGroupChain(group, users, groups, units, {false, true, false});
}

void Director::createGroupChain(SecurityGroup *group, CacheLinkUserList *users, CacheLinkGroupList *groups,
                                CacheLinkUnitList *units, Owned owned)
{
    if (!group)
        return;
    auto request = std::make_unique<command::ou::CreateGroup>(group);
    setShared(*request);
    // The caller's sets may be destroyed before the answer comes. A set that is gone by then is
    // skipped, and the others are still sent.
    QPointer<SecurityGroup> target(group);
    QPointer<CacheLinkUserList> userSet(users);
    QPointer<CacheLinkGroupList> groupSet(groups);
    QPointer<CacheLinkUnitList> unitSet(units);
    request->onDone = [this, target, userSet, groupSet, unitSet, owned](SecurityGroup *) {
        if (!target)
            return;
        target->setParent(m_storage);
        m_presenter->groupModel()->append(target);
        // Each set goes out in a request of its own once the server has the group. The flag goes
        // along, and from here sendGroupLinks() takes over the deletion of an owned set, whether
        // or not it has changes.
        if (unitSet)
            sendGroupUnits(target, unitSet, owned.units);
        if (userSet)
            sendGroupUsers(target, userSet, owned.users);
        if (groupSet)
            sendGroupDiscoverable(target, groupSet, owned.groups);
        emit okMessage(tr("Группа видимости ") + nameOf(target) + tr(" успешно создана"));
    };
    // Unless the creation succeeded, the sets this chain owns go with it.
    const auto releaseOwned = [userSet, groupSet, unitSet, owned] {
        if (owned.users)
            delete userSet.data();
        if (owned.groups)
            delete groupSet.data();
        if (owned.units)
            delete unitSet.data();
    };
    // After a success the sets may still be in use by the requests that onDone started, so only a
    // failed creation releases them here.
    request->onFinished = [releaseOwned](bool ok) {
        if (!ok)
            releaseOwned();
    };
    // Replaces the handler from setShared(), so the timeout message is emitted here again before
    // the sets go.
    request->onTimeout = [this, releaseOwned] {
        emit errorMessage(timeoutText());
        releaseOwned();
    };
    const QString name = nameOf(group);
    request->onAlreadyRunning = [this, name, releaseOwned] {
        emit errorMessage(tr("Группа ") + name + tr(" в процессе создания"));
        releaseOwned();
    };
    send(std::move(request));
}

bool Director::checkPassword(User *user)
{
    const QString password = user->password().value();
    const QStringList words {user->login().value(), user->name().value(), user->email().value()};
    // An empty refusal text means the password passes. The login, name and e-mail go in as words
    // for the estimate, so they must be filled in before the check.
    const QString refusal = PasswordStrength::refusalText(PasswordStrength::guessesLog10(password, words),
                                                          PasswordValue::minimumGuessesLog10());
    if (refusal.isEmpty())
        return true;
    emit errorMessage(refusal);
    return false;
}

bool Director::checkUser(User *user, int minLogin, int minName)
{
    // Seven characters are refused and eight pass this test; the strength estimate comes next. The
    // first failed check ends the method, so the user sees one message at a time.
    if (user->password().value().length() <= 7) {
        emit errorMessage(tr("Недопустимая длина пароля пользователя"));
        return false;
    }
    if (!checkPassword(user))
        return false;
    if (user->login().value().length() < minLogin) {
        emit errorMessage(tr("Недопустимая длина логина"));
        return false;
    }
    const int nameLength = user->name().value().length();
    // Both limits are included: a minimum of 3 lets through names of 3 to 49 characters.
    if (nameLength < minName || nameLength > kMaxNameLength) {
        emit errorMessage(tr("Недопустимая длина имени"));
        return false;
    }
    return true;
}

void Director::createUser(User *user)
{
    if (!user)
        return;
    const auto *parameters = QuorvelSettings::Parameters::getInstance();
    if (!checkUser(user, parameters->getMinLoginLength(), parameters->getMinNameLength()))
        return;
    sendCreateUser(user, false);
}

void Director::createUserAsAdmin(User *user)
{
    if (!user)
        return;
    // The search length serves as the minimum for both the login and the name here, in place of
    // the two separate limits createUser() reads.
    const int search = QuorvelSettings::Parameters::getInstance()->getSearchLength();
    if (!checkUser(user, search, search))
        return;
    sendCreateUser(user, true);
}

void Director::sendCreateUser(User *user, bool adminOfFirstUnit)
{
    // Preparing the password may take place in the background, so the request is built in a
    // continuation, which runs only if the user object still exists.
    withPasswordForm(user, [this, adminOfFirstUnit](User *user, const QString &passwordForm) {
        sendCreateUser(user, adminOfFirstUnit, passwordForm);
    });
}

void Director::sendCreateUser(User *user, bool adminOfFirstUnit, const QString &passwordForm)
{
    auto request = std::make_unique<command::ou::CreateUser>(user, passwordForm);
    setShared(*request);
    QPointer<User> target(user);
    request->onDone = [this, target, adminOfFirstUnit](User *) {
        if (!target)
            return;
        // The server now knows this login, and checkLoginChange() compares later edits with it.
        target->setServerLogin(target->login().value());
        m_storage->addUser(target);
        m_presenter->userModel()->append(target);
        emit userCreated(target);
        emit okMessage(tr("Пользователь ") + loginOf(target) + tr(" успешно создан"));
        // Has to wait until the server has the user. changeUserToUnitAsAdmin() goes by the user's
        // isAdmin(), so that flag must already be set; otherwise the user is taken out of the list
        // instead of added.
        if (adminOfFirstUnit)
            changeUserToUnitAsAdmin(firstUnit(), target);
    };
    request->onAlreadyRunning = reportError(tr("Пользователь ") + nameOf(user) + tr(" в процессе создания"));
    send(std::move(request));
}

void Director::createUserFull(User *user)
{
    createUser(user);
}

void Director::changeUnit(OrganizationalUnit *unit)
{
    if (!unit)
        return;
    auto request = std::make_unique<command::ou::ChangeUnit>(unit);
    setShared(*request);
    QPointer<OrganizationalUnit> target(unit);
    request->onDone = [this, target](OrganizationalUnit *) {
        if (!target)
            return;
        m_presenter->unitModel()->change(target);
        emit okMessage(tr("данные отдела успешно изменены"));
    };
    request->onAlreadyRunning = reportError(tr("Отдел ") + nameOf(unit) + tr(" уже модифицируется"));
    send(std::move(request));
}

void Director::changeGroup(SecurityGroup *group)
{
    if (!group)
        return;
    auto request = std::make_unique<command::ou::ChangeGroup>(group);
    setShared(*request);
    QPointer<SecurityGroup> target(group);
    request->onDone = [this, target](SecurityGroup *) {
        if (!target)
            return;
        m_presenter->groupModel()->change(target);
        emit okMessage(tr("данные группы изменены успешно"));
    };
    request->onAlreadyRunning = reportError(tr("Группа ") + nameOf(group) + tr(" уже модифицируется"));
    send(std::move(request));
}

void Director::changeUser(User *user)
{
    if (!user)
        return;
    qCInfo(lcOuDirector) << "void logic::ou::Director::changeUser(logic::ou::User *)" << loginOf(user);
    // A new password typed for the user meets the same rule as a new user's.
    if (!user->password().isEmpty() && !checkPassword(user))
        return;
    // Comes before anything is sent. On a refusal the old login is already back in the user
    // object, and the other changes of this save are not sent either.
    if (!checkLoginChange(user))
        return;
    withPasswordForm(user, [this](User *user, const QString &passwordForm) {
        auto request = std::make_unique<command::ou::ChangeUser>(user, passwordForm);
        setShared(*request);
        QPointer<User> target(user);
        request->onDone = [this, target](User *) {
            if (!target)
                return;
            target->setParent(m_storage);
            // The new login becomes the one to compare with only after the server has accepted it;
            // set earlier, a refused change would pass as the known login on the next try.
            target->setServerLogin(target->login().value());
            target->setPassword(PasswordValue(QString(), true));
            m_presenter->userModel()->change(target);
            emit okMessage(tr("данные пользователя успешно изменены"));
        };
        request->onAlreadyRunning
            = reportError(tr("Пользователь ") + nameOf(user) + tr(" уже модифицируется"));
        send(std::move(request));
    });
}

bool Director::checkLoginChange(User *user)
{
    // An example with stretching on and no new password: "Clerk" to "clerk" passes, as both give
    // "clerk" in lower case, while "clerk" to "office" is refused. With a new password, or with no
    // earlier login known, any new login passes this check.
    const PasswordStretch::Mode mode = PasswordStretch::modeOf(m_settings->policy());
    const QString before = user->serverLogin();
    // The stretch is salted with the lower-cased login: a change of case
    // keeps the password working.
    if (mode == PasswordStretch::Mode::Off || !user->password().isEmpty() || before.isEmpty()
        || before.toLower() == user->login().value().toLower())
        return true;
    // The password the server has was stretched for the old login (certainly
    // under argon2id; under moving nobody here can tell whether the account
    // has moved): alone, the new login would lock the user out.
    emit errorMessage(mode == PasswordStretch::Mode::Argon2id
                          ? tr("Логин не изменён: пароль пользователя защищён вместе с логином и с новым "
                               "логином не подойдёт. Задайте новый пароль вместе с новым логином.")
                          : tr("Логин не изменён: если пользователь уже перешёл на защищённый пароль, "
                               "с новым логином старый пароль не подойдёт, а проверить это отсюда "
                               "нельзя. Задайте новый пароль вместе с новым логином."));
    // The user object was edited in place, so the refused login is taken out of it again.
    user->setLogin(LatinValue(before));
    return false;
}

void Director::withPasswordForm(User *user, std::function<void(User *user, const QString &form)> then)
{
    const QString password = user->password().value();
    const QuorvelSettings::OrganisationPolicy &policy = m_settings->policy();
    // With no password or no stretching there is nothing to compute, and the continuation runs
    // before this method returns, with an empty form. Otherwise it runs from the background work's
    // callback, so callers must not count on the request being built when this returns.
    if (password.isEmpty() || PasswordStretch::modeOf(policy) == PasswordStretch::Mode::Off) {
        then(user, QString());
        return;
    }
    // The user signs in with the stretch of the password for this login (the
    // new one, when it is changed too): the server gets only that form.
    QPointer<User> target(user);
    PasswordStretch::inBackground(
        {{password, m_settings->getCurrentServer(), user->login().value()}}, PasswordStretch::costOf(policy),
        this, [this, target, then = std::move(then)](const QStringList &stretched) {
            if (!target)
                return;
            // value(0) also gives an empty string for an empty list, so a missing result and an
            // empty one both end in the message below, and nothing is sent.
            const QString form = stretched.value(0);
            if (form.isEmpty()) {
                emit errorMessage(tr("Не удалось подготовить пароль: не хватило памяти. Закройте другие "
                                     "программы и попробуйте ещё раз."));
                return;
            }
            then(target, form);
        });
}

void Director::deleteUnit(OrganizationalUnit *unit)
{
    if (!unit)
        return;
    auto request = std::make_unique<command::ou::DeleteUnit>(unit);
    setShared(*request);
    QPointer<OrganizationalUnit> target(unit);
    request->onDone = [this, target](OrganizationalUnit *) {
        if (!target)
            return;
        // The unit leaves the model only when the server has confirmed; until then, and after a
        // refusal, it stays in the list.
        m_presenter->unitModel()->remove(target);
        emit okMessage(tr("Отдел ") + nameOf(target) + tr(" удален"));
    };
    request->onAlreadyRunning = reportError(tr("Отдел ") + nameOf(unit) + tr(" удаляется"));
    send(std::move(request));
}

void Director::deleteGroup(SecurityGroup *group)
{
    if (!group)
        return;
    auto request = std::make_unique<command::ou::DeleteGroup>(group);
    setShared(*request);
    QPointer<SecurityGroup> target(group);
    request->onDone = [this, target](SecurityGroup *) {
        if (!target)
            return;
        m_presenter->groupModel()->remove(target);
        emit okMessage(tr("Группа ") + nameOf(target) + tr(" удалена"));
    };
    request->onAlreadyRunning = reportError(tr("Группа ") + nameOf(group) + tr(" удаляется"));
    send(std::move(request));
}

void Director::deleteUser(User *user)
{
    if (!user)
        return;
    auto request = std::make_unique<command::ou::DeleteUser>(user);
    setShared(*request);
    QPointer<User> target(user);
    request->onDone = [this, target](User *) {
        if (!target)
            return;
        m_presenter->userModel()->remove(target);
        emit okMessage(tr("Пользователь ") + loginOf(target) + tr(" удален"));
    };
    request->onAlreadyRunning = reportError(tr("Пользователь ") + nameOf(user) + tr(" удаляется"));
    send(std::move(request));
}

void Director::moveUnit(OrganizationalUnit *unit, OrganizationalUnit *parentUnit)
{
    if (!unit)
        return;
    // Below itself the unit would leave the tree and close a loop.
    if (unit->isSelfOrAncestorOf(parentUnit)) {
        emit errorMessage(tr("Отдел ") + nameOf(unit)
                          + tr(" нельзя перенести в самого себя или в свой подотдел"));
        return;
    }
    auto request = std::make_unique<command::ou::MoveUnit>(unit, parentUnit);
    setShared(*request);
    QPointer<OrganizationalUnit> target(unit);
    QPointer<OrganizationalUnit> newParent(parentUnit);
    // A null parent asks for a move to the root. The pointer kept for the answer also turns null
    // if the new parent is destroyed meanwhile, so this flag keeps the two cases apart: with
    // toRoot false and newParent null, the model is left as it is.
    const bool toRoot = parentUnit == nullptr;
    request->onDone = [this, target, newParent, toRoot](command::ou::UnitPair &&) {
        if (!target || (!toRoot && !newParent))
            return;
        m_presenter->unitModel()->move(target, newParent);
        emit okMessage(tr("Отдел ") + nameOf(target) + tr(" сменил владельца"));
    };
    request->onAlreadyRunning = reportError(tr("Отдел ") + nameOf(unit) + tr(" уже переносится"));
    send(std::move(request));
}

void Director::moveGroup(SecurityGroup *group)
{
    if (!group)
        return;
    // The request takes only the group, so the new owner has to be set in it before the call.
    auto request = std::make_unique<command::ou::MoveGroup>(group);
    setShared(*request);
    QPointer<SecurityGroup> target(group);
    request->onDone = [this, target](SecurityGroup *) {
        if (!target)
            return;
        m_presenter->groupModel()->change(target);
        emit okMessage(tr("Группа ") + nameOf(target) + tr(" поменяла владельца"));
    };
    request->onAlreadyRunning = reportError(tr("Группа ") + nameOf(group) + tr(" уже переносится"));
    send(std::move(request));
}

void Director::moveUser(User *user)
{
    if (!user)
        return;
    // As with a group, the user must already carry its new unit. The model is told of a changed
    // user, not of a move.
    auto request = std::make_unique<command::ou::MoveUser>(user);
    setShared(*request);
    QPointer<User> target(user);
    request->onDone = [this, target](User *) {
        if (!target)
            return;
        m_presenter->userModel()->change(target);
        emit okMessage(tr("Пользователь ") + loginOf(target) + tr(" изменил свой отдел"));
    };
    request->onAlreadyRunning = reportError(tr("Пользователь ") + nameOf(user) + tr(" уже переносится"));
    send(std::move(request));
}

void Director::sendAdmins(OrganizationalUnit *unit, CacheUserList *list, const QString &runningName,
                          bool release)
{
    auto request = std::make_unique<command::ou::ChangeUserToUnitAsAdmin>(unit, list);
    setShared(*request);
    QPointer<OrganizationalUnit> target(unit);
    QPointer<CacheUserList> set(list);
    request->onDone = [this, target, set](auto &&) {
        if (!target || !set)
            return;
        // commit() waits for the server's success, so after a refusal a set that the caller keeps
        // still holds its edits uncommitted.
        set->commit();
        emit okMessage(tr("Список администраторов ") + nameOf(target) + tr(" изменен"));
    };
    request->onAlreadyRunning = reportError(tr("Отдел ") + runningName + tr(" уже меняет админов"));
    if (release)
        releaseWith(*request, list);
    send(std::move(request));
}

void Director::changeUsersToUnitAsAdmin(OrganizationalUnit *unit, CacheUserList *list)
{
    qCInfo(lcOuDirector) << Q_FUNC_INFO << (unit ? unit->id() : -1);
    if (!unit || !list || !list->hasChanges())
        return;
    sendAdmins(unit, list, nameOf(unit), false);
}

void Director::changeUserToUnitAsAdmin(OrganizationalUnit *unit, User *user)
{
    qCInfo(lcOuDirector) << Q_FUNC_INFO << loginOf(user);
    if (!unit || !user)
        return;
    sendAdminFlag(unit, user, nameOf(unit));
}

void Director::changeUserToLinkUnitAsAdmin(LinkUnit *unit, User *user)
{
    qCInfo(lcOuDirector) << Q_FUNC_INFO << loginOf(user);
    // Without a resolved unit there is nothing to change on the server.
    if (!unit || !unit->object() || !user) {
        emit errorMessage(tr("Отдел пользователя не найден"));
        return;
    }
    // The busy message uses the name stored in the link, while the request uses the unit the link
    // resolves to.
    sendAdminFlag(unit->object(), user, unit->name().value());
}

void Director::sendAdminFlag(OrganizationalUnit *unit, User *user, const QString &runningName)
{
    // A temporary edit set over the unit's administrators carries this single change: the user is
    // added if isAdmin() is true and removed if not, so the flag must be set before the call. The
    // set is made here, so it is passed with release true and goes when its request ends.
    auto *list = new CacheUserList(unit->admins, this);
    if (user->isAdmin())
        list->append(user);
    else
        list->remove(user);
    sendAdmins(unit, list, runningName, true);
}

template<class Request, class List>
void Director::sendGroupLinks(SecurityGroup *group, List *list, bool release, const QString &donePrefix,
                              const QString &doneSuffix, const QString &busyText)
{
    if (!group || !list)
        return;
    // There is nothing to send, but an owned set still has to go, since no request will be there
    // to delete it. An owned users set to which nothing was added takes this path.
    if (!list->hasChanges()) {
        if (release)
            delete list;
        return;
    }
    auto request = std::make_unique<Request>(group, list);
    setShared(*request);
    QPointer<SecurityGroup> target(group);
    QPointer<List> set(list);
    request->onDone = [this, target, set, donePrefix, doneSuffix](auto &&) {
        if (!target || !set)
            return;
        set->commit();
        emit okMessage(donePrefix + nameOf(target) + doneSuffix);
    };
    request->onAlreadyRunning = reportError(busyText);
    // Comes after onAlreadyRunning is set, because releaseWith() wraps the handler it finds.
    if (release)
        releaseWith(*request, list);
    send(std::move(request));
}

void Director::sendGroupUsers(SecurityGroup *group, CacheLinkUserList *list, bool release)
{
    // Only the request type is spelled out, as the list type is deduced from the argument. The
    // three senders differ just in these types and in their texts.
    sendGroupLinks<command::ou::ChangeUserToGroupLink>(
        group, list, release, tr("Состав группы "), tr(" изменен"),
        tr("Группа ") + nameOf(group) + tr(" уже меняет наполнение"));
}

void Director::changeUserToGroupLink(SecurityGroup *group, CacheLinkUserList *list)
{
    sendGroupUsers(group, list, false);
}

void Director::sendGroupUnits(SecurityGroup *group, CacheLinkUnitList *list, bool release)
{
    sendGroupLinks<command::ou::ChangeUnitToGroupLink>(
        group, list, release, tr("Состав группы видимомости "), tr(" успешно изменен"),
        tr("Группа ") + nameOf(group) + tr(" уже меняет наполнение"));
}

void Director::changeUnitToGroupLink(SecurityGroup *group, CacheLinkUnitList *list)
{
    sendGroupUnits(group, list, false);
}

void Director::sendGroupDiscoverable(SecurityGroup *group, CacheLinkGroupList *list, bool release)
{
    sendGroupLinks<command::ou::ChangeGroupDiscoverable>(
        group, list, release, tr("Правила видимомости для "), tr(" успешно изменены"),
        tr("Группа ") + nameOf(group) + tr(" уже меняет видимость"));
}

void Director::changeGroupDiscoverable(SecurityGroup *group, CacheLinkGroupList *list)
{
    sendGroupDiscoverable(group, list, false);
}

void Director::createInvite()
{
    auto request = std::make_unique<command::invite::CreateInvite>(m_invite);
    // Invites have their own handlers instead of setShared(): the user sees one fixed text
    // whatever the reason.
    request->onFail = [this](ResponseError, const QString &) {
        emit errorMessage(tr("Проблема при создании приглашения"));
    };
    request->onTimeout = reportError(timeoutText());
    send(std::move(request));
}

void Director::sendInvite()
{
    // Nothing to send before the server issued a code.
    if (m_invite->code().isEmpty()) {
        emit errorMessage(tr("Приглашение не было отправленно"));
        return;
    }
    auto request = std::make_unique<command::invite::SendInvite>(m_invite);
    // The address is read when the answer comes, so an e-mail edited in the meantime is the one
    // shown in the message.
    request->onDone
        = [this](Invite *) { emit okMessage(tr("Приглашение отправленно на ") + m_invite->email().value()); };
    request->onFail = [this](ResponseError, const QString &) {
        emit errorMessage(tr("Приглашение не было отправленно"));
    };
    request->onTimeout = reportError(timeoutText());
    send(std::move(request));
}

} // namespace logic::ou

#include "moc_Director.cpp"
