#pragma once

#include <QJsonObject>
#include <QString>

namespace TestSupport {

// A user of an organisation written in code, signing in with "<login>-pass".
inline QJsonObject fixtureUser(int id, const QString &login, const QString &name)
{
    return QJsonObject {
        {"id", id}, {"login", login}, {"name", name}, {"password", QStringLiteral("%1-pass").arg(login)}};
}

} // namespace TestSupport
