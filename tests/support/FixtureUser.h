#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace TestSupport {

// A user of an organisation written in code, signing in with "<login>-pass".
inline QJsonObject fixtureUser(int id, const QString &login, const QString &name)
{
    return QJsonObject {
        {"id", id}, {"login", login}, {"name", name}, {"password", QStringLiteral("%1-pass").arg(login)}};
}

// An address book of the organisation: the owner's contacts, each authorised.
inline QJsonObject addressBook(const QString &owner, const QStringList &authorised)
{
    QJsonArray contacts;
    for (const QString &login : authorised)
        contacts.append(QJsonObject {{"user", login}, {"auth", "authed"}});
    return QJsonObject {{"owner", owner}, {"contacts", contacts}};
}

} // namespace TestSupport
