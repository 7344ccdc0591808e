/*
 * Exposes an account's four text fields as Qt properties on top of Node, which supplies the title,
 * the comment and the loaded flag. Code that holds only a Node can load and write either JSON form
 * through the virtual methods.
 */
#pragma once

#include "Node.h"

namespace logic::note {

// An account: login, password, e-mail and address.
class Account : public Node
{
    Q_OBJECT
    Q_PROPERTY(QString login READ login WRITE setLogin NOTIFY loginChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString uri READ uri WRITE setUri NOTIFY uriChanged)

public:
    explicit Account(QObject *parent = nullptr);

    bool isFolder() const override { return false; }
    // The old record form: oldFields writes it and fromOldJson reads it, so their keys must change
    // together.
    void oldFields(OldFields &fields) const override;
    void fromOldJson(const QJsonValue &value) override;
    // The newer form, paired with toJson in the same way.
    void valueFromJson(const QJsonObject &object) override;
    QJsonValue toJson() const override;

    QString login() const { return m_login; }
    QString password() const { return m_password; }
    QString email() const { return m_email; }
    QString uri() const { return m_uri; }

public Q_SLOTS:
    void setLogin(const QString &login);
    void setPassword(const QString &password);
    void setEmail(const QString &email);
    void setUri(const QString &uri);

Q_SIGNALS:
    // Emitted by the setters once the member holds the new value, not by the loading methods.
    void loginChanged(const QString &login);
    void passwordChanged(const QString &password);
    void emailChanged(const QString &email);
    void uriChanged(const QString &uri);

private:
    QString m_login;
    QString m_password;
    QString m_email;
    QString m_uri;
};

} // namespace logic::note
