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
};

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
    const QJsonArray groups {QJsonObject {
        {"id", 10}, {"owner", "alice"}, {"name", "Коллеги"}, {"members", QJsonArray {"bob", "carol"}}}};
    // A fresh chat key for every run; members get their copies once they upload keys.
    const QJsonObject chatKeys {{"1", QString::fromLatin1(PeerCrypto::randomBytes(32).toBase64())}};
    const QJsonArray chats {QJsonObject {{"id", 100},
                                         {"name", "Демо-команда"},
                                         {"owner", "alice"},
                                         {"members", QJsonArray {"alice", "bob", "carol"}},
                                         {"keys", chatKeys}}};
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
    return QJsonObject {{"users", users}, {"groups", groups}, {"chats", chats}, {"files", files}};
}

QList<QPair<QString, QString>> DemoOrganisation::accounts()
{
    QList<QPair<QString, QString>> result;
    for (const DemoUser &user : kUsers)
        result.append({QString::fromLatin1(user.login), QString::fromLatin1(user.password)});
    return result;
}

} // namespace TestSupport
