/*
 * Answers administration commands on users, organizational units, security groups and invites,
 * working on the user records of the server's Organisation and on the units and groups in
 * m_directory. handle lets in callers whose record has the admin flag, works out which units they
 * may edit, and passes the command to run, which picks the method for it. That method looks up its
 * target, checks permission and input, and only then changes records, so a refused command leaves
 * them as they were. Its Outcome comes back to handle, which turns it into the one reply sent to
 * the connection.
 */
#include "AdminCommands.h"

#include "AccountCommands.h"
#include "AddressBookCommands.h"
#include "Connection.h"
#include "TestServer.h"
#include "support_logging.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

namespace TestSupport {

namespace {

const QString kCreateInvite = QStringLiteral("create_invite");
const QString kSendInvite = QStringLiteral("send_invite");
// 7 * 24 * 3600 = 604800 seconds, which createInvite adds to the current time.
constexpr qint64 kInviteSeconds = 7 * 24 * 3600;
// Within the registration page's limits (12 to 64 letters, digits and
// hyphens), and as hard to guess as the printed registration codes.
constexpr int kInviteCodeLength = 20;

// A missing value or one that is not an array gives an empty list, so callers need no check for
// absent keys. An element that is not a number becomes 0 and stays in the list: [4, "5"] gives 4
// and 0.
QList<int> ids(const QJsonValue &value)
{
    QList<int> result;
    for (const QJsonValue &element : value.toArray())
        result.append(element.toInt());
    return result;
}

bool isEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(text).hasMatch();
}

// ASCII letters, digits, dot, underscore and hyphen. The + demands at least one character, so an
// empty login fails too.
bool isLogin(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return pattern.match(text).hasMatch();
}

// Accepts 32 to 128 hexadecimal digits in either case; createUser and changeUser store them in
// lower case.
bool isHash(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{32,128}$"));
    return pattern.match(text).hasMatch();
}

} // namespace

// Keeps a reference to the server, which therefore has to outlive this object.
AdminCommands::AdminCommands(TestServer &server)
    : m_server(server)
{
}

// The gate in front of run: a name absent from this set is turned away before run sees it. A new
// command must be added both here and in run. Names match exactly, including case.
bool AdminCommands::isAdminCommand(const QString &command)
{
    static const QSet<QString> kCommands {QStringLiteral("admin.getAllList"),
                                          QStringLiteral("admin.CreateUser"),
                                          QStringLiteral("admin.ChangeUser"),
                                          QStringLiteral("admin.MoveUser"),
                                          QStringLiteral("admin.DeleteUser"),
                                          QStringLiteral("admin.CreateOrgUnit"),
                                          QStringLiteral("admin.ChangeOrgUnit"),
                                          QStringLiteral("admin.MoveOrgUnit"),
                                          QStringLiteral("admin.DeleteOrgUnit"),
                                          QStringLiteral("admin.CreateSecGroup"),
                                          QStringLiteral("admin.ChangeSecGroup"),
                                          QStringLiteral("admin.MoveSecGroup"),
                                          QStringLiteral("admin.DeleteSecGroup"),
                                          QStringLiteral("admin.BulkChangeUserToOrgUnitAsAdminLink"),
                                          QStringLiteral("admin.BulkChangeUserToSecGroupLink"),
                                          QStringLiteral("admin.BulkChangeOrgUnitToSecGroupLink"),
                                          QStringLiteral("admin.BulkChangeSecGroupDiscoverable"),
                                          kCreateInvite,
                                          kSendInvite};
    return kCommands.contains(command);
}

// Returns false, with nothing sent, when the command belongs to someone else. For an admin command
// it returns true even if the command was refused, since the refusal has already gone out as the
// reply.
bool AdminCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (!isAdminCommand(command))
        return false;
    // The request's actionId goes back unchanged, so the client can match the reply to what it
    // asked.
    QJsonObject reply {{"actionId", json.value("actionId")}, {"command", command}};
    const UserRecord *caller = m_server.organisation().userById(connection.userId);
    Outcome outcome;
    // A connection whose userId has no record gets the same refusal as a user who is not an admin.
    if (!caller || !caller->admin) {
        outcome = refuse(100004, QStringLiteral("Admin has no permission for any organizational unit"));
    } else {
        // Worked out again for each command, because an earlier one may have moved units or
        // changed the caller's adminUnits.
        m_editable = m_directory.editableUnits(caller->adminUnits);
        // The command may edit, remove or add user records, the caller's own among them. The copy
        // keeps the caller as they were when the command arrived, whatever happens to the record
        // behind the pointer.
        const UserRecord callerCopy = *caller;
        outcome = run(callerCopy, command, json);
    }
    if (outcome.ok) {
        reply.insert("status", "ok");
        reply.insert("payload", outcome.payload);
    } else {
        qCInfo(lcTestServer) << command << "refused:" << outcome.code << outcome.text;
        reply.insert("status", "error");
        // The code travels as a string, for example "100011", not as a JSON number.
        reply.insert("error_code", QString::number(outcome.code));
        reply.insert("error", outcome.text);
    }
    m_server.send(connection, reply);
    return true;
}

// Compares the name with each command in turn; the names differ, so the order of the tests does
// not matter. The caller is handed to the user commands, where changeUser, moveUser and deleteUser
// need it to recognise admins acting on themselves.
AdminCommands::Outcome AdminCommands::run(const UserRecord &caller, const QString &command,
                                          const QJsonObject &json)
{
    if (command == QLatin1String("admin.getAllList"))
        return ok(m_directory.allList(m_server.organisation(), m_editable));
    if (command == QLatin1String("admin.CreateUser"))
        return createUser(caller, json);
    if (command == QLatin1String("admin.ChangeUser"))
        return changeUser(caller, json);
    if (command == QLatin1String("admin.MoveUser"))
        return moveUser(caller, json);
    if (command == QLatin1String("admin.DeleteUser"))
        return deleteUser(caller, json);
    if (command == QLatin1String("admin.CreateOrgUnit"))
        return createUnit(json);
    if (command == QLatin1String("admin.ChangeOrgUnit"))
        return changeUnit(json);
    if (command == QLatin1String("admin.MoveOrgUnit"))
        return moveUnit(json);
    if (command == QLatin1String("admin.DeleteOrgUnit"))
        return deleteUnit(json);
    if (command == QLatin1String("admin.CreateSecGroup"))
        return createGroup(json);
    if (command == QLatin1String("admin.ChangeSecGroup"))
        return changeGroup(json);
    if (command == QLatin1String("admin.MoveSecGroup"))
        return moveGroup(json);
    if (command == QLatin1String("admin.DeleteSecGroup"))
        return deleteGroup(json);
    if (command == QLatin1String("admin.BulkChangeUserToOrgUnitAsAdminLink"))
        return unitAdmins(json);
    if (command == QLatin1String("admin.BulkChangeUserToSecGroupLink"))
        return groupUsers(json);
    if (command == QLatin1String("admin.BulkChangeOrgUnitToSecGroupLink"))
        return groupUnits(json);
    if (command == QLatin1String("admin.BulkChangeSecGroupDiscoverable"))
        return groupDiscoverable(json);
    if (command == kCreateInvite)
        return createInvite(json);
    if (command == kSendInvite)
        return sendInvite(json);
    return refuse(0, QStringLiteral("Unknown command %1").arg(command)); // not reached: isAdminCommand
}

// Shared by createUser and changeUser; returns the first refusal found and changes nothing. Fields
// missing from the request pass, which is what allows partial changes, so createUser has to demand
// login and password itself. except is the id of the user being changed, whose own login and email
// do not count as used.
AdminCommands::Outcome AdminCommands::checkUserFields(const QJsonObject &json, int except) const
{
    const Organisation &organisation = m_server.organisation();
    if (json.contains("login")) {
        const QString login = json.value("login").toString();
        if (!isLogin(login))
            return refuse(100105, QStringLiteral("Login contains forbidden symbols"));
        const UserRecord *other = organisation.userByLogin(login);
        if (other && other->id != except)
            return refuse(100010, QStringLiteral("Login used"));
    }
    // A missing email and an empty one both skip the checks, so any number of users can be without
    // an address. The comparison below ignores case, so it also holds against a record whose
    // address is not in lower case.
    const QString email = json.value("email").toString().toLower();
    if (!email.isEmpty()) {
        if (!isEmail(email))
            return refuse(100101, QStringLiteral("Invalid email format"));
        for (const UserRecord &user : organisation.users()) {
            if (user.id != except && user.email.compare(email, Qt::CaseInsensitive) == 0)
                return refuse(100009, QStringLiteral("Email used"));
        }
    }
    if (json.contains("password") && !isHash(json.value("password").toString()))
        return refuse(100113, QStringLiteral("Password hash invalid len"));
    // A name made only of spaces counts as empty; the trimming is for this test alone, and the
    // name is stored as sent.
    if (json.contains("name") && json.value("name").toString().trimmed().isEmpty())
        return refuse(100108, QStringLiteral("Invalid user name"));
    return ok();
}

AdminCommands::Outcome AdminCommands::createUser(const UserRecord &, const QJsonObject &json)
{
    // A missing ou_id reads as 0, which stands for no unit and skips the lookup. mayEditUnit still
    // has to allow 0.
    const int unitId = json.value("ou_id").toInt();
    if (unitId != 0 && !m_directory.unit(unitId))
        return refuse(100017, QStringLiteral("Organizational unit not found"));
    if (!mayEditUnit(unitId))
        return refuse(100007, QStringLiteral("Admin has no permission for organizational unit"));
    if (json.value("login").toString().isEmpty())
        return refuse(100104, QStringLiteral("Invalid login"));
    if (!json.contains("password"))
        return refuse(100114, QStringLiteral("Password invalid len"));
    // The user has no id yet, so 0 is passed as except and the records already there are all
    // compared.
    const Outcome fields = checkUserFields(json, 0);
    if (!fields.ok)
        return fields;
    UserRecord user;
    user.login = json.value("login").toString();
    user.name = json.value("name").toString();
    user.email = json.value("email").toString().toLower();
    // The hexadecimal Hash2 the client sent, kept as it is so the user can sign in.
    user.passwordText = json.value("password").toString().toLower();
    // The defaults differ: without the fields in the request, the new user is not an admin but is
    // enabled.
    user.admin = json.value("is_admin").toBool();
    user.enabled = json.value("is_enabled").toBool(true);
    user.unitId = unitId;
    user.company = json.value("company").toString();
    user.position = json.value("position").toString();
    user.department = json.value("department").toString();
    user.maxSpace = json.value("max_space").toInt();
    // The id that addUser returns is the payload, so the client can refer to the new user in later
    // commands.
    return ok({{"id", m_server.organisation().addUser(user)}});
}

// Changes just the fields present in the request. user points at the stored record, so each
// assignment takes effect at once; that is why all the refusals come before the first one. With a
// valid name but a login already in use, neither is changed.
AdminCommands::Outcome AdminCommands::changeUser(const UserRecord &caller, const QJsonObject &json)
{
    const int id = json.value("id").toInt();
    UserRecord *user = m_server.organisation().editUser(id);
    if (!user)
        return refuse(100011, QStringLiteral("User not found"));
    if (!mayEditUnit(user->unitId))
        return refuse(100006, QStringLiteral("Admin has no permission for user"));
    // Stops admins from taking away their own admin right, and the next test from disabling
    // themselves. Sending true, or leaving the field out, passes. toBool gives false for anything
    // but a JSON boolean, so a number 1 is refused here as well.
    if (id == caller.id && json.contains("is_admin") && !json.value("is_admin").toBool())
        return refuse(100001, QStringLiteral("Admin can't de-admin yourself"));
    if (id == caller.id && json.contains("is_enabled") && !json.value("is_enabled").toBool())
        return refuse(100002, QStringLiteral("Disabling is forbidden"));
    // Passing id as except lets a client send back the user's current login or email along with
    // the real change.
    const Outcome fields = checkUserFields(json, id);
    if (!fields.ok)
        return fields;
    if (json.contains("login"))
        user->login = json.value("login").toString();
    if (json.contains("name"))
        user->name = json.value("name").toString();
    // An empty email is accepted and clears the stored one; leaving out the key keeps it.
    if (json.contains("email"))
        user->email = json.value("email").toString().toLower();
    if (json.contains("is_admin"))
        user->admin = json.value("is_admin").toBool();
    if (json.contains("is_enabled"))
        user->enabled = json.value("is_enabled").toBool();
    if (json.contains("password"))
        user->passwordText = json.value("password").toString().toLower();
    // The same rule for three text fields: an absent key keeps the old value, an empty string
    // clears it. The last branch takes whatever is neither company nor position, so a key added to
    // this list needs a branch of its own.
    for (const char *key : {"company", "position", "department"}) {
        if (!json.contains(key))
            continue;
        const QString value = json.value(key).toString();
        if (qstrcmp(key, "company") == 0)
            user->company = value;
        else if (qstrcmp(key, "position") == 0)
            user->position = value;
        else
            user->department = value;
    }
    if (json.contains("max_space"))
        user->maxSpace = json.value("max_space").toInt();
    // Who sees the user learns the new name at once, as after a sign-in.
    if (json.contains("name") || json.contains("login"))
        AddressBookCommands::announceChange(m_server, id);
    return ok();
}

// The caller needs permission for both the unit the user leaves and the one the user enters; 0 as
// ou_id takes the user out of any unit. Only unitId changes, so the units this user administers
// stay the same.
AdminCommands::Outcome AdminCommands::moveUser(const UserRecord &caller, const QJsonObject &json)
{
    const int id = json.value("id").toInt();
    UserRecord *user = m_server.organisation().editUser(id);
    if (!user)
        return refuse(100011, QStringLiteral("User not found"));
    const int unitId = json.value("ou_id").toInt();
    if (unitId != 0 && !m_directory.unit(unitId))
        return refuse(100017, QStringLiteral("Organizational unit not found"));
    if (!mayEditUnit(user->unitId) || !mayEditUnit(unitId))
        return refuse(100006, QStringLiteral("Admin has no permission for user"));
    // Tested after the permissions, so admins are refused for their own record even when they may
    // edit both units.
    if (id == caller.id)
        return refuse(100003, QStringLiteral("Admin can't move yourself to another organizational unit"));
    user->unitId = unitId;
    return ok();
}

AdminCommands::Outcome AdminCommands::deleteUser(const UserRecord &caller, const QJsonObject &json)
{
    const int id = json.value("id").toInt();
    const UserRecord *user = m_server.organisation().userById(id);
    if (!user)
        return refuse(100011, QStringLiteral("User not found"));
    if (!mayEditUnit(user->unitId))
        return refuse(100006, QStringLiteral("Admin has no permission for user"));
    // Deleting oneself gets the same code and text as disabling oneself in changeUser.
    if (id == caller.id)
        return refuse(100002, QStringLiteral("Disabling is forbidden"));
    m_server.organisation().removeUser(id);
    // Groups hold users by id, so the id has to be taken out of each linkedUsers list, or groups
    // would go on naming a user who is gone. user is not used after removeUser, as its record no
    // longer exists.
    for (const SecGroupRecord &group : m_directory.groups())
        m_directory.editGroup(group.id)->linkedUsers.removeAll(id);
    return ok();
}

// Looks only among the units directly under parentId, so the same name may occur under different
// parents. The comparison is exact: "Sales" and "sales" can stand side by side. except leaves out
// the unit being renamed or moved.
bool AdminCommands::unitNameTaken(int parentId, const QString &name, int except) const
{
    for (const UnitRecord &unit : m_directory.units()) {
        if (unit.id != except && unit.parentId == parentId && unit.name == name)
            return true;
    }
    return false;
}

AdminCommands::Outcome AdminCommands::createUnit(const QJsonObject &json)
{
    // A missing parent_ou_id reads as 0, which puts the unit at the top level and skips the
    // lookup, though not the permission check.
    const int parentId = json.value("parent_ou_id").toInt();
    // Trimmed before the checks and stored that way, so " Sales " is refused as taken if "Sales"
    // already exists under the parent.
    const QString name = json.value("name").toString().trimmed();
    if (parentId != 0 && !m_directory.unit(parentId))
        return refuse(100018, QStringLiteral("Organizational unit parent not found"));
    if (!mayEditUnit(parentId))
        return refuse(100007, QStringLiteral("Admin has no permission for organizational unit"));
    if (name.isEmpty())
        return refuse(100118, QStringLiteral("Invalid org unit name"));
    if (unitNameTaken(parentId, name, 0))
        return refuse(100019, QStringLiteral("Organizational unit name in same parent already used"));
    UnitRecord unit;
    unit.name = name;
    unit.parentId = parentId;
    return ok({{"id", m_directory.addUnit(unit)}});
}

// Only renames; moveUnit changes the parent. The unit's own id goes to unitNameTaken as except, so
// sending the current name again succeeds.
AdminCommands::Outcome AdminCommands::changeUnit(const QJsonObject &json)
{
    UnitRecord *unit = m_directory.editUnit(json.value("id").toInt());
    if (!unit)
        return refuse(100017, QStringLiteral("Organizational unit not found"));
    if (!mayEditUnit(unit->id))
        return refuse(100007, QStringLiteral("Admin has no permission for organizational unit"));
    const QString name = json.value("name").toString().trimmed();
    if (name.isEmpty())
        return refuse(100118, QStringLiteral("Invalid org unit name"));
    if (unitNameTaken(unit->parentId, name, unit->id))
        return refuse(100019, QStringLiteral("Organizational unit name in same parent already used"));
    unit->name = name;
    return ok();
}

AdminCommands::Outcome AdminCommands::moveUnit(const QJsonObject &json)
{
    UnitRecord *unit = m_directory.editUnit(json.value("id").toInt());
    if (!unit)
        return refuse(100017, QStringLiteral("Organizational unit not found"));
    // The new parent arrives as ou_id here, while createUnit reads it from parent_ou_id. 0, or no
    // key at all, moves the unit to the top level.
    const int parentId = json.value("ou_id").toInt();
    if (parentId != 0 && !m_directory.unit(parentId))
        return refuse(100018, QStringLiteral("Organizational unit parent not found"));
    if (!mayEditUnit(unit->id) || !mayEditUnit(parentId))
        return refuse(100007, QStringLiteral("Admin has no permission for organizational unit"));
    // Keeps the units a tree. If unit 3 lies under unit 2, moving 2 under 3 would make each the
    // parent of the other and cut both off from the top.
    if (m_directory.subtree(unit->id).contains(parentId))
        return refuse(100020, QStringLiteral("Organizational unit can't be moved to it's own child"));
    // The name has to be free among the units of the new parent, so a move can fail even though
    // the name was fine where the unit stood.
    if (unitNameTaken(parentId, unit->name, unit->id))
        return refuse(100019, QStringLiteral("Organizational unit name in same parent already used"));
    unit->parentId = parentId;
    return ok();
}

// Only a unit without child units and users can be deleted, so no parentId or unitId is left
// pointing at it. Clients have to move or delete the contents first.
AdminCommands::Outcome AdminCommands::deleteUnit(const QJsonObject &json)
{
    const int id = json.value("id").toInt();
    if (!m_directory.unit(id))
        return refuse(100017, QStringLiteral("Organizational unit not found"));
    if (!mayEditUnit(id))
        return refuse(100007, QStringLiteral("Admin has no permission for organizational unit"));
    if (m_directory.hasChildUnits(id))
        return refuse(100015, QStringLiteral("Organizational unit can't be deleted while having children"));
    for (const UserRecord &user : m_server.organisation().users()) {
        if (user.unitId == id)
            return refuse(100016, QStringLiteral("Organizational unit can't be deleted while having users"));
    }
    m_directory.removeUnit(id);
    // Users who administered the unit hold its id in adminUnits; it is removed there so that the
    // list names no deleted unit.
    for (const UserRecord &user : m_server.organisation().users())
        m_server.organisation().editUser(user.id)->adminUnits.removeAll(id);
    return ok();
}

AdminCommands::Outcome AdminCommands::createGroup(const QJsonObject &json)
{
    // ou_id wins when it holds a number, and owner_ou_id is the fallback: 4 and 7 give 4, a
    // missing ou_id and 7 give 7. An explicit 0 in ou_id is a number too, so it does not fall
    // back.
    const int ownerId = json.value("ou_id").toInt(json.value("owner_ou_id").toInt());
    const QString name = json.value("name").toString().trimmed();
    if (ownerId != 0 && !m_directory.unit(ownerId))
        return refuse(100017, QStringLiteral("Organizational unit not found"));
    if (!mayEditUnit(ownerId))
        return refuse(100005, QStringLiteral("Admin has no permission for security group"));
    if (name.isEmpty())
        return refuse(100118, QStringLiteral("Invalid org unit name"));
    // Group names have to be unique per owning unit, not overall; the same name under another
    // owner is accepted.
    for (const SecGroupRecord &group : m_directory.groups()) {
        if (group.ownerUnitId == ownerId && group.name == name)
            return refuse(
                100021, QStringLiteral("Security group name already used in same owner organizational unit"));
    }
    SecGroupRecord group;
    group.name = name;
    group.ownerUnitId = ownerId;
    group.guid = json.value("guid").toString();
    return ok({{"id", m_directory.addGroup(group)}});
}

// Replaces the name only; the owning unit, the guid and the links stay. Permission depends on the
// unit that owns the group.
AdminCommands::Outcome AdminCommands::changeGroup(const QJsonObject &json)
{
    SecGroupRecord *group = m_directory.editGroup(json.value("id").toInt());
    if (!group)
        return refuse(100022, QStringLiteral("Security group not found"));
    if (!mayEditUnit(group->ownerUnitId))
        return refuse(100005, QStringLiteral("Admin has no permission for security group"));
    const QString name = json.value("name").toString().trimmed();
    if (name.isEmpty())
        return refuse(100118, QStringLiteral("Invalid org unit name"));
    group->name = name;
    return ok();
}

AdminCommands::Outcome AdminCommands::moveGroup(const QJsonObject &json)
{
    SecGroupRecord *group = m_directory.editGroup(json.value("id").toInt());
    if (!group)
        return refuse(100022, QStringLiteral("Security group not found"));
    const int ownerId = json.value("ou_id").toInt();
    if (ownerId != 0 && !m_directory.unit(ownerId))
        return refuse(100017, QStringLiteral("Organizational unit not found"));
    // As in moveUser, both sides count: the unit that owns the group now and the one that is to
    // own it.
    if (!mayEditUnit(group->ownerUnitId) || !mayEditUnit(ownerId))
        return refuse(100005, QStringLiteral("Admin has no permission for security group"));
    group->ownerUnitId = ownerId;
    return ok();
}

AdminCommands::Outcome AdminCommands::deleteGroup(const QJsonObject &json)
{
    const SecGroupRecord *group = m_directory.group(json.value("id").toInt());
    if (!group)
        return refuse(100022, QStringLiteral("Security group not found"));
    if (!mayEditUnit(group->ownerUnitId))
        return refuse(100005, QStringLiteral("Admin has no permission for security group"));
    // The id is read from the record before removal, and group is not used afterwards.
    m_directory.removeGroup(group->id);
    return ok();
}

// Changes who administers one unit. The link is kept on the users, in adminUnits, and not on the
// unit. Unlike in createUser, 0 gets no exception and has to pass the lookup like other ids.
AdminCommands::Outcome AdminCommands::unitAdmins(const QJsonObject &json)
{
    const int unitId = json.value("ou_id").toInt();
    if (!m_directory.unit(unitId))
        return refuse(100017, QStringLiteral("Organizational unit not found"));
    if (!mayEditUnit(unitId))
        return refuse(100007, QStringLiteral("Admin has no permission for organizational unit"));
    Organisation &organisation = m_server.organisation();
    const QList<int> link = ids(json.value("link_uids"));
    const QList<int> unlink = ids(json.value("unlink_uids"));
    // Both lists are checked in full before anything changes. One unknown id refuses the whole
    // request, and the loops below can use what editUser returns without testing it.
    for (const int id : link + unlink) {
        if (!organisation.userById(id))
            return refuse(100011, QStringLiteral("User not found"));
    }
    // Unlinking comes first, so a user named in both lists ends up linked. With unit 5 and
    // adminUnits 3, 5, the first loop leaves 3 and the second makes it 3, 5 again.
    for (const int id : unlink)
        organisation.editUser(id)->adminUnits.removeAll(unitId);
    for (const int id : link) {
        UserRecord *user = organisation.editUser(id);
        // Keeps the unit at most once in the list, even if the user is linked already or appears
        // twice in link_uids.
        if (!user->adminUnits.contains(unitId))
            user->adminUnits.append(unitId);
    }
    return ok();
}

// Here the link is kept on the group, in linkedUsers. Ids to link must belong to existing users;
// ids to unlink are not checked, since removing one that is not in the list does nothing.
AdminCommands::Outcome AdminCommands::groupUsers(const QJsonObject &json)
{
    SecGroupRecord *group = m_directory.editGroup(json.value("sg_id").toInt());
    if (!group)
        return refuse(100022, QStringLiteral("Security group not found"));
    if (!mayEditUnit(group->ownerUnitId))
        return refuse(100005, QStringLiteral("Admin has no permission for security group"));
    const QList<int> link = ids(json.value("link_uids"));
    for (const int id : link) {
        if (!m_server.organisation().userById(id))
            return refuse(100011, QStringLiteral("User not found"));
    }
    for (const int id : ids(json.value("unlink_uids")))
        group->linkedUsers.removeAll(id);
    for (const int id : link) {
        if (!group->linkedUsers.contains(id))
            group->linkedUsers.append(id);
    }
    return ok();
}

// Works like groupUsers, but for units: link ids are all checked first, then unlinking runs before
// linking, and an id already present is not added again.
AdminCommands::Outcome AdminCommands::groupUnits(const QJsonObject &json)
{
    SecGroupRecord *group = m_directory.editGroup(json.value("sg_id").toInt());
    if (!group)
        return refuse(100022, QStringLiteral("Security group not found"));
    if (!mayEditUnit(group->ownerUnitId))
        return refuse(100005, QStringLiteral("Admin has no permission for security group"));
    const QList<int> link = ids(json.value("link_ouids"));
    for (const int id : link) {
        if (!m_directory.unit(id))
            return refuse(100017, QStringLiteral("Organizational unit not found"));
    }
    for (const int id : ids(json.value("unlink_ouids")))
        group->linkedUnits.removeAll(id);
    for (const int id : link) {
        if (!group->linkedUnits.contains(id))
            group->linkedUnits.append(id);
    }
    return ok();
}

// to_id names the group whose discoverable list changes; set_ids and unset_ids are ids of groups
// to put in or take out. An id in both lists ends up set.
AdminCommands::Outcome AdminCommands::groupDiscoverable(const QJsonObject &json)
{
    SecGroupRecord *group = m_directory.editGroup(json.value("to_id").toInt());
    if (!group)
        return refuse(100022, QStringLiteral("Security group not found"));
    if (!mayEditUnit(group->ownerUnitId))
        return refuse(100005, QStringLiteral("Admin has no permission for security group"));
    const QList<int> set = ids(json.value("set_ids"));
    for (const int id : set) {
        if (!m_directory.group(id))
            return refuse(100022, QStringLiteral("Security group not found"));
    }
    for (const int id : ids(json.value("unset_ids")))
        group->discoverable.removeAll(id);
    for (const int id : set) {
        if (!group->discoverable.contains(id))
            group->discoverable.append(id);
    }
    return ok();
}

AdminCommands::Outcome AdminCommands::createInvite(const QJsonObject &json)
{
    // The unit is optional. Without the key both checks are skipped, but a request that does name
    // one needs a unit that exists and that the caller may edit.
    if (json.contains("ou_id")) {
        const int unitId = json.value("ou_id").toInt();
        if (!m_directory.unit(unitId))
            return refuse(100017, QStringLiteral("Organizational unit not found"));
        if (!mayEditUnit(unitId))
            return refuse(100007, QStringLiteral("Admin has no permission for organizational unit"));
    }
    // The code is what the invited person registers with.
    const QString code = AccountCommands::randomCode(kInviteCodeLength);
    // The code is recorded twice for two uses: sendInvite looks for it in m_codes, and the
    // accounts need it to accept the registration.
    m_codes.insert(code);
    m_server.accounts().addRegistrationCode(code);
    // Despite its name, ttl is a point in time in Unix seconds, not a duration: at 1700000000 it
    // is 1700604800.
    const qint64 ttl = QDateTime::currentSecsSinceEpoch() + kInviteSeconds;
    // The reply carries the current number, and the counter then moves on for the next invite.
    return ok({{"id", m_nextInvite++}, {"code", code}, {"ttl", ttl}});
}

// Accepts only codes that createInvite put into m_codes. Nothing is mailed here: the address and
// code are appended to m_sent. The code stays in m_codes, so it can be sent again, to the same
// address or another, and each time adds an entry.
AdminCommands::Outcome AdminCommands::sendInvite(const QJsonObject &json)
{
    const QString code = json.value("code").toString();
    const QString email = json.value("email").toString();
    if (code.isEmpty() || !m_codes.contains(code))
        return refuse(100012, QStringLiteral("Auth error"));
    if (!isEmail(email))
        return refuse(100101, QStringLiteral("Invalid email format"));
    m_sent.append({email, code});
    return ok();
}

} // namespace TestSupport
