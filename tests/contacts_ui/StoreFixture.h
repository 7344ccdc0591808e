/*
 * Builds the JSON that a ContactList is loaded from. user() and chat() make single entries, and
 * contactList() joins arrays of them into one "contact_list" message for the caller to load.
 */
#pragma once

#include "ContactList.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// A small contact list for the contact-list tests: the signed-in user 1 and
// contacts and chats given as JSON.
namespace StoreFixture {

inline QJsonObject user(int id, const QString &name, const QString &auth, int group = 0,
                        const QString &lastTime = QString())
{
    // The login comes from the id, so user 5 is "login5"; a test that needs another one overwrites
    // the member.
    QJsonObject json {
        {"id", id}, {"name", name}, {"login", QStringLiteral("login%1").arg(id)}, {"group_id", group}};
    // Empty texts leave their member out, so a test can show a contact without authorisation or
    // without a last message.
    if (!auth.isEmpty())
        json.insert("auth", auth);
    if (!lastTime.isEmpty())
        json.insert("last_time_msg", lastTime);
    return json;
}

inline QJsonObject chat(int id, const QString &name, int owner, const QJsonArray &users,
                        const QString &lastTime = QString())
{
    QJsonObject json {{"id", id}, {"name", name}, {"owner", owner}, {"users", users}};
    if (!lastTime.isEmpty())
        json.insert("last_time_msg", lastTime);
    return json;
}

inline QJsonObject contactList(const QJsonArray &users, const QJsonArray &groups = {},
                               const QJsonArray &chats = {})
{
    return QJsonObject {{"command", "contact_list"}, {"users", users}, {"groups", groups}, {"chats", chats}};
}

} // namespace StoreFixture
