/*
 * Converts an account between its members and two JSON forms. The old record carries a type tag
 * and the title beside the fields, while the newer value object holds only the login data and the
 * comment. Loading assigns the members directly and emits none of this class's signals; the
 * setters emit theirs after a real change.
 */
#include "Account.h"

#include "Type.h"

namespace logic::note {

Account::Account(QObject *parent)
    : Node(Type::Account, parent)
{
}

// These keys must match the ones fromOldJson reads, and the "account" tag must match the one
// OldGetNode::parse tests, or the record would be skipped on reading.
void Account::oldFields(OldFields &fields) const
{
    fields.append({QLatin1String("type"), QStringLiteral("account")});
    fields.append({QLatin1String("name"), name()});
    fields.append({QLatin1String("login"), m_login});
    fields.append({QLatin1String("password"), m_password});
    fields.append({QLatin1String("email"), m_email});
    fields.append({QLatin1String("uri"), m_uri});
    fields.append({QLatin1String("comment"), m_comment});
}

void Account::fromOldJson(const QJsonValue &value)
{
    // Anything but an object leaves the node as it was, with m_loaded unchanged.
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    setTitle(stringOf(object, "name"));
    m_login = stringOf(object, "login");
    m_password = stringOf(object, "password");
    m_email = stringOf(object, "email");
    m_uri = stringOf(object, "uri");
    m_comment = stringOf(object, "comment");
    m_loaded = true;
}

// Reads the keys toJson writes. Unlike fromOldJson, it leaves the title and m_loaded alone.
void Account::valueFromJson(const QJsonObject &object)
{
    m_login = stringOf(object, "login");
    m_password = stringOf(object, "password");
    m_email = stringOf(object, "email");
    m_uri = stringOf(object, "uri");
    m_comment = stringOf(object, "comment");
}

QJsonValue Account::toJson() const
{
    return QJsonObject {{"login", m_login},
                        {"password", m_password},
                        {"email", m_email},
                        {"uri", m_uri},
                        {"comment", m_comment}};
}

void Account::setLogin(const QString &login)
{
    // Stopping on an equal value keeps two-way bindings from calling each other without end.
    if (login == m_login)
        return;
    m_login = login;
    emit loginChanged(login);
}

void Account::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit passwordChanged(password);
}

void Account::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    emit emailChanged(email);
}

void Account::setUri(const QString &uri)
{
    if (uri == m_uri)
        return;
    m_uri = uri;
    emit uriChanged(uri);
}

} // namespace logic::note

#include "moc_Account.cpp"
