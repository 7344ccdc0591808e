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
};

// Demo data only: these accounts exist on the demo server and nowhere else.
const DemoUser kUsers[] = {
    {1, "alice", "Алиса Демидова", "alice-demo", true},
    {2, "bob", "Борис Петров", "bob-demo", false},
    {3, "carol", "Карина Смирнова", "carol-demo", false},
    {4, "dmitry", "Дмитрий Орлов", "dmitry-demo", false},
    {5, "elena", "Елена Кузнецова", "elena-demo", false},
    {6, "fedor", "Фёдор Волков", "fedor-demo", false},
    {7, "galina", "Галина Соколова", "galina-demo", false},
    {8, "igor", "Игорь Лебедев", "igor-demo", false},
    {9, "zhanna", "Жанна Морозова", "zhanna-demo", false},
    {10, "kirill", "Кирилл Новиков", "kirill-demo", false},
    {11, "lidia", "Лидия Павлова", "lidia-demo", false},
    {12, "maxim", "Максим Егоров", "maxim-demo", false},
};

QJsonObject bookEntry(const char *login, const char *auth)
{
    return QJsonObject {{"user", login}, {"auth", auth}};
}

} // namespace

QJsonObject DemoOrganisation::fixture()
{
    QJsonArray users;
    for (const DemoUser &user : kUsers) {
        users.append(QJsonObject {{"id", user.id},
                                  {"login", user.login},
                                  {"name", QString::fromUtf8(user.name)},
                                  {"email", QStringLiteral("%1@demo.invalid").arg(user.login)},
                                  {"password", user.password},
                                  {"admin", user.admin}});
    }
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
    const QJsonArray books {QJsonObject {
        {"owner", "alice"},
        {"contacts",
         QJsonArray {bookEntry("bob", "authed"), bookEntry("carol", "authed"), bookEntry("dmitry", "authed"),
                     bookEntry("elena", "authed"), bookEntry("fedor", "requested"),
                     bookEntry("galina", "authed"), bookEntry("igor", "requested"),
                     bookEntry("zhanna", "deleted"), bookEntry("maxim", "authed")}}}};
    // A fresh key per chat for every run; members get their copies once they upload keys.
    const auto chatKeys = [] {
        return QJsonObject {{"1", QString::fromLatin1(PeerCrypto::randomBytes(32).toBase64())}};
    };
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
    return QJsonObject {{"server_info", QJsonObject {{"SEARCH_LENGTH", 2}}},
                        {"users", users},
                        {"groups", groups},
                        {"chats", chats},
                        {"books", books},
                        {"files", files}};
}

QList<QPair<QString, QString>> DemoOrganisation::accounts()
{
    QList<QPair<QString, QString>> result;
    for (const DemoUser &user : kUsers)
        result.append({QString::fromLatin1(user.login), QString::fromLatin1(user.password)});
    return result;
}

} // namespace TestSupport
