#include "DemoOrganisation.h"

#include "PeerCrypto.h"

#include <QJsonArray>

namespace TestSupport {

namespace {

struct DemoUser
{
    int id;
    const char *login;
    const char *name;
    const char *password;
    bool admin;
    int unit;
    bool enabled;
    const char *position;
};

// Demo data only: these accounts exist on the demo server and nowhere else.
const DemoUser kUsers[] = {
    {1, "alice", "Алиса Демидова", "alice-demo", true, 1, true, "Директор"},
    {2, "bob", "Борис Петров", "bob-demo", false, 2, true, "Разработчик"},
    {3, "carol", "Карина Смирнова", "carol-demo", false, 3, true, "Менеджер"},
};

// The rest of the organisation to administer; they do not sign in in the demo.
const DemoUser kStaff[] = {
    {4, "dmitry", "Дмитрий Орлов", "staff-demo-4", false, 2, true, "Разработчик"},
    {5, "elena", "Елена Котова", "staff-demo-5", false, 5, true, "Разработчик"},
    {6, "fedor", "Фёдор Зуев", "staff-demo-6", false, 5, true, "Тестировщик"},
    {7, "galina", "Галина Белова", "staff-demo-7", false, 3, true, "Менеджер"},
    {8, "igor", "Игорь Лапин", "staff-demo-8", false, 3, false, "Менеджер"},
    {9, "kira", "Кира Носова", "staff-demo-9", false, 4, true, "Инженер поддержки"},
    {10, "leonid", "Леонид Гуров", "staff-demo-10", false, 4, true, "Инженер поддержки"},
    {11, "maria", "Мария Ершова", "staff-demo-11", false, 1, true, "Бухгалтер"},
};

struct DemoUnit
{
    int id;
    const char *name;
    int parent;
};

const DemoUnit kUnits[] = {
    {1, "Квортекс", 0},
    {2, "Разработка", 1},
    {3, "Продажи", 1},
    {4, "Поддержка", 1},
    {5, "Мобильная команда", 2},
};

QJsonObject userJson(const DemoUser &user)
{
    return QJsonObject {{"id", user.id},
                        {"login", user.login},
                        {"name", QString::fromUtf8(user.name)},
                        {"email", QStringLiteral("%1@demo.test").arg(user.login)},
                        {"password", user.password},
                        {"admin", user.admin},
                        {"ou_id", user.unit},
                        {"admin_in_ou_ids", user.admin ? QJsonArray {1} : QJsonArray()},
                        {"is_enabled", user.enabled},
                        {"company", QStringLiteral("Квортекс")},
                        {"position", QString::fromUtf8(user.position)},
                        {"max_space", 1024}};
}

// Units, a security group per unit that links it, and one group over the
// three departments that sees the management group.
void addStructure(QJsonObject &fixture)
{
    QJsonArray units;
    QJsonArray groups;
    for (const DemoUnit &unit : kUnits) {
        units.append(QJsonObject {
            {"id", unit.id}, {"name", QString::fromUtf8(unit.name)}, {"parent_ou_id", unit.parent}});
        groups.append(QJsonObject {{"id", unit.id},
                                   {"name", QStringLiteral("Группа: %1").arg(QString::fromUtf8(unit.name))},
                                   {"owner_ou_id", unit.id},
                                   {"linked_org_units_ids", QJsonArray {unit.id}}});
    }
    groups.append(QJsonObject {{"id", 6},
                               {"name", QStringLiteral("Все отделы")},
                               {"owner_ou_id", 1},
                               {"linked_org_units_ids", QJsonArray {2, 3, 4}},
                               {"linked_users_ids", QJsonArray {11}},
                               {"discoverable_sec_group_ids", QJsonArray {1}}});
    fixture.insert("org_units", units);
    fixture.insert("sec_groups", groups);
    fixture.insert("server_info", QJsonObject {{"ENABLE_ADMIN_INVITE", true}});
}

} // namespace

QJsonObject DemoOrganisation::fixture()
{
    QJsonArray users;
    for (const DemoUser &user : kUsers)
        users.append(userJson(user));
    for (const DemoUser &user : kStaff)
        users.append(userJson(user));
    const QJsonArray groups {QJsonObject {
        {"id", 10}, {"owner", "alice"}, {"name", "Коллеги"}, {"members", QJsonArray {"bob", "carol"}}}};
    // A fresh chat key for every run; members get their copies once they upload keys.
    const QJsonObject chatKeys {{"1", QString::fromLatin1(PeerCrypto::randomBytes(32).toBase64())}};
    const QJsonArray chats {QJsonObject {{"id", 100},
                                         {"name", "Демо-команда"},
                                         {"owner", "alice"},
                                         {"members", QJsonArray {"alice", "bob", "carol"}},
                                         {"keys", chatKeys}}};
    QJsonObject fixture {{"users", users}, {"groups", groups}, {"chats", chats}};
    addStructure(fixture);
    return fixture;
}

QList<QPair<QString, QString>> DemoOrganisation::accounts()
{
    QList<QPair<QString, QString>> result;
    for (const DemoUser &user : kUsers)
        result.append({QString::fromLatin1(user.login), QString::fromLatin1(user.password)});
    return result;
}

} // namespace TestSupport
