/*
 * Builds the demo server's starting data as one JSON object and lists the accounts that belong to
 * it. fixture() converts the two user tables, writes chats, address book, files and messages in
 * place, and has addStructure() add units and security groups last. The sections refer to one
 * another by literal logins and ids, so a renamed or renumbered entry must be changed wherever it
 * is used. Chat keys are random, so two calls give different fixtures: code that needs the keys
 * must keep the object the server was loaded with.
 */
#include "DemoOrganisation.h"

#include "PeerCrypto.h"

#include <QJsonArray>

namespace TestSupport {

namespace {

// One row of the user tables. Rows are filled by position, so a new or moved field has to be
// carried through both tables; swapping two neighbouring strings would still compile.
struct DemoUser
{
    int id;
    const char *login;
    const char *name;
    // Clear text, used both in the fixture and in the account lists, so that what the server is
    // given and what callers sign in or seal keys with cannot drift apart.
    const char *password;
    bool admin;
    // The id of a row in kUnits, written to the fixture as "ou_id".
    int unit;
    // False only for igor, who is still part of accounts().
    bool enabled;
    const char *position;
};

// Demo data only: these accounts exist on the demo server and nowhere else.
const DemoUser kUsers[] = {
    {1, "alice", "Алиса Демидова", "alice-demo", true, 1, true, "Директор"},
    {2, "bob", "Борис Петров", "bob-demo", false, 2, true, "Разработчик"},
    {3, "carol", "Карина Смирнова", "carol-demo", false, 3, true, "Менеджер"},
    {4, "dmitry", "Дмитрий Орлов", "dmitry-demo", false, 2, true, "Разработчик"},
    {5, "elena", "Елена Кузнецова", "elena-demo", false, 5, true, "Разработчик"},
    {6, "fedor", "Фёдор Волков", "fedor-demo", false, 5, true, "Тестировщик"},
    {7, "galina", "Галина Соколова", "galina-demo", false, 3, true, "Менеджер"},
    {8, "igor", "Игорь Лебедев", "igor-demo", false, 3, false, "Менеджер"},
    {9, "zhanna", "Жанна Морозова", "zhanna-demo", false, 4, true, "Инженер поддержки"},
    {10, "kirill", "Кирилл Новиков", "kirill-demo", false, 4, true, "Инженер поддержки"},
    {11, "lidia", "Лидия Павлова", "lidia-demo", false, 1, true, "Бухгалтер"},
    {12, "maxim", "Максим Егоров", "maxim-demo", false, 2, true, "Разработчик"},
};

// The rest of the organisation to administer; they do not sign in in the demo.
const DemoUser kStaff[] = {
    {13, "kira", "Кира Носова", "staff-demo-13", false, 4, true, "Инженер поддержки"},
    {14, "leonid", "Леонид Гуров", "staff-demo-14", false, 4, true, "Инженер поддержки"},
    {15, "maria", "Мария Ершова", "staff-demo-15", false, 1, true, "Бухгалтер"},
};

// One contact in an address book; the states used below are "authed", "requested" and "deleted".
QJsonObject bookEntry(const char *login, const char *auth)
{
    return QJsonObject {{"user", login}, {"auth", auth}};
}
struct DemoUnit
{
    int id;
    const char *name;
    // The parent's id, or 0 for the top unit, as no unit has that id. Unit 5 has parent 2, whose
    // parent is 1, so it lies two levels below the top.
    int parent;
};

// Each id here also becomes the id of a security group in addStructure(), where 6 is already taken
// by the extra group. A sixth unit therefore needs another id, or that group has to move.
const DemoUnit kUnits[] = {
    {1, "Квортекс", 0},
    {2, "Разработка", 1},
    {3, "Продажи", 1},
    {4, "Поддержка", 1},
    {5, "Мобильная команда", 2},
};

QJsonObject userJson(const DemoUser &user)
{
    // The admin flag sets two entries: "admin" itself and the list of administered units, which is
    // unit 1 for alice and empty for the others. Names and positions are Cyrillic literals and are
    // decoded as UTF-8.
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
    // One pass makes a unit and its group under the same id: row 2 gives unit 2 and a group 2 that
    // is owned by unit 2 and links it.
    for (const DemoUnit &unit : kUnits) {
        units.append(QJsonObject {
            {"id", unit.id}, {"name", QString::fromUtf8(unit.name)}, {"parent_ou_id", unit.parent}});
        groups.append(QJsonObject {{"id", unit.id},
                                   {"name", QStringLiteral("Группа: %1").arg(QString::fromUtf8(unit.name))},
                                   {"owner_ou_id", unit.id},
                                   {"linked_org_units_ids", QJsonArray {unit.id}}});
    }
    // User 15 is maria, whose own unit is 1; she is linked directly because units 2, 3 and 4 do
    // not include her. The discoverable group 1 is the one the loop made for unit 1.
    groups.append(QJsonObject {{"id", 6},
                               {"name", QStringLiteral("Все отделы")},
                               {"owner_ou_id", 1},
                               {"linked_org_units_ids", QJsonArray {2, 3, 4}},
                               {"linked_users_ids", QJsonArray {15}},
                               {"discoverable_sec_group_ids", QJsonArray {1}}});
    fixture.insert("org_units", units);
    fixture.insert("sec_groups", groups);
    // toObject() returns a copy, so the changed object has to be inserted again. Starting from the
    // existing value keeps the SEARCH_LENGTH that fixture() has set.
    QJsonObject serverInfo = fixture.value("server_info").toObject();
    serverInfo.insert("ENABLE_ADMIN_INVITE", true);
    fixture.insert("server_info", serverInfo);
}

} // namespace

QJsonObject DemoOrganisation::fixture()
{
    QJsonArray users;
    for (const DemoUser &user : kUsers)
        users.append(userJson(user));
    // Staff go into the same array, so their ids continue after 12 and must not repeat one from
    // kUsers.
    for (const DemoUser &user : kStaff)
        users.append(userJson(user));
    // alice's address book: three groups (one empty), contacts in every
    // state; kirill and lidia are no contacts of hers and are found only by
    // the user search.
    const QJsonArray groups {
        QJsonObject {
            {"id", 10}, {"owner", "alice"}, {"name", "Коллеги"}, {"members", QJsonArray {"bob", "carol"}}},
        QJsonObject {{"id", 11},
                     {"owner", "alice"},
                     {"name", "Бухгалтерия"},
                     {"members", QJsonArray {"dmitry", "elena", "fedor"}}},
        QJsonObject {{"id", 12}, {"owner", "alice"}, {"name", "Новый отдел"}, {"members", QJsonArray {}}}};
    // The members of the groups above are all contacts here too, while galina, igor, zhanna and
    // maxim are contacts without a group. zhanna is listed as "deleted" rather than left out, so
    // that this state occurs in the data.
    const QJsonArray books {QJsonObject {
        {"owner", "alice"},
        {"contacts",
         QJsonArray {bookEntry("bob", "authed"), bookEntry("carol", "authed"), bookEntry("dmitry", "authed"),
                     bookEntry("elena", "authed"), bookEntry("fedor", "requested"),
                     bookEntry("galina", "authed"), bookEntry("igor", "requested"),
                     bookEntry("zhanna", "deleted"), bookEntry("maxim", "authed")}}}};
    // A fresh key per chat for every run; members get their copies once they upload keys.
    const auto chatKeys = [] {
        // Maps a key version to the key, in base64 because JSON cannot hold raw bytes. Version "1"
        // is what the files and messages below name as their key_version, and what
        // DemoChatFile::seed() asks for.
        return QJsonObject {{"1", QString::fromLatin1(PeerCrypto::randomBytes(32).toBase64())}};
    };
    // alice is a member of each chat, also of 101, which dmitry owns. Owners are listed among the
    // members as well.
    const QJsonArray chats {QJsonObject {{"id", 100},
                                         {"name", "Демо-команда"},
                                         {"owner", "alice"},
                                         {"members", QJsonArray {"alice", "bob", "carol"}},
                                         {"keys", chatKeys()}},
                            QJsonObject {{"id", 101},
                                         {"name", "Отчёт за квартал"},
                                         {"owner", "dmitry"},
                                         {"members", QJsonArray {"alice", "dmitry", "elena"}},
                                         {"keys", chatKeys()}},
                            QJsonObject {{"id", 102},
                                         {"name", "Обед"},
                                         {"owner", "alice"},
                                         {"members", QJsonArray {"alice", "galina", "maxim"}},
                                         {"keys", chatKeys()}}};
    // Two files in the demo chat, so the Files section and the chat's file list show rows.
    const QJsonArray files {
        QJsonObject {
            {"chat", 100},
            {"sender", "bob"},
            {"name", "План запуска.txt"},
            {"content", QString::fromUtf8("1. Собрать клиент.\n2. Войти как alice.\n3. Открыть «Файлы».\n")},
            {"key_version", 1}},
        QJsonObject {{"chat", 100},
                     {"sender", "carol"},
                     {"name", "notes.md"},
                     {"content", QStringLiteral("# Demo notes\n\nStored encrypted under the chat key.\n")},
                     {"key_version", 1}}};
    // The demo chat's first messages, sealed under its first key.
    const auto message = [](const char *sender, const char *text) {
        // The text stands in the fixture in clear, with only the key version beside it. The
        // senders used below, bob and carol, are both members of chat 100.
        return QJsonObject {
            {"chat", 100}, {"sender", sender}, {"text", QString::fromUtf8(text)}, {"key_version", 1}};
    };
    const QJsonArray messages {message("bob", "Всем привет! Это чат нашей демо-команды."),
                               message("carol", "Привет! Всё, что здесь пишем, зашифровано ключом чата."),
                               message("bob", "План запуска лежит в файлах чата, загляните.")};
    QJsonObject fixture {{"server_info", QJsonObject {{"SEARCH_LENGTH", 2}}},
                         {"users", users},
                         {"groups", groups},
                         {"chats", chats},
                         {"books", books},
                         {"files", files},
                         {"messages", messages}};
    // Called once "server_info" is in place, because it extends that entry instead of replacing
    // it.
    addStructure(fixture);
    return fixture;
}

// The accounts meant to have key pairs before a first sign-in, as login and password pairs in the
// form DemoKeys::seed() takes. They are picked by login, so renaming one in kUsers drops it from
// the result without an error.
QList<QPair<QString, QString>> DemoOrganisation::keyedAccounts()
{
    QList<QPair<QString, QString>> result;
    for (const DemoUser &user : kUsers) {
        // qstrcmp() compares the characters; == on these pointers would compare addresses.
        if (qstrcmp(user.login, "carol") == 0 || qstrcmp(user.login, "dmitry") == 0
            || qstrcmp(user.login, "elena") == 0)
            result.append({QString::fromLatin1(user.login), QString::fromLatin1(user.password)});
    }
    return result;
}

// Covers the whole of kUsers, the disabled igor included, but none of kStaff. Logins and passwords
// have to stay ASCII: fromLatin1() would turn other characters into something different from what
// userJson() writes, since Qt reads those literals as UTF-8 there.
QList<QPair<QString, QString>> DemoOrganisation::accounts()
{
    QList<QPair<QString, QString>> result;
    for (const DemoUser &user : kUsers)
        result.append({QString::fromLatin1(user.login), QString::fromLatin1(user.password)});
    return result;
}

} // namespace TestSupport
