#pragma once

#include "CLDeclarations.h"
#include "ZKBaseChat.h"

#include <QJsonObject>

// One contact, and at the same time the one-to-one dialog with that contact
// (the unread count, last-message time and group keys are the dialog's).
class ZK_User : public ZKBaseChat
{
    Q_OBJECT

public:
    // The id from "id", an empty name, then update(json).
    explicit ZK_User(const QJsonObject &json, QObject *parent = nullptr);

    // Applies the contact JSON; "id" is not read again. Absent keys keep their field.
    void update(const QJsonObject &json);

    CLDeclarations::Status status() const { return m_status; }
    void setStatus(CLDeclarations::Status status);
    CLDeclarations::AuthType authType() const { return m_authType; }
    void setAuthType(CLDeclarations::AuthType type);
    // The auth type of a wire word (case-sensitive); undefined for anything else.
    static CLDeclarations::AuthType authTypeFromString(const QString &text);

    // True when the id is the signed-in user's.
    bool isMe() const;

    QString login() const { return m_login; }
    // Whether a search for `lowerText` (in lower case) finds the contact: its
    // name contains the text, its login is the text, or, while logins are
    // shown, its login contains it. An empty text finds everyone.
    bool matchesSearch(const QString &lowerText, bool loginsHidden) const;
    QString email() const { return m_email; }
    int groupId() const { return m_groupId; }
    // Moves the contact to the group for contacts without a group (id 0); no signal.
    void setDefaultGroup() { m_groupId = 0; }

    // The RSA public key as PEM text in local 8-bit bytes. On the signed-in
    // user's own record it is only what the server lists: keys for the user
    // are wrapped with ZK_Crypt::ownPublicKey, never with this.
    QByteArray publicKey() const { return m_publicKey; }
    void setPublicKey(const QByteArray &key) { m_publicKey = key; }
    bool isValidKey() const { return !m_publicKey.isEmpty(); }

    QJsonObject infoPublic() const { return m_infoPublic; }
    QJsonObject infoPrivate() const { return m_infoPrivate; }

    QJsonObject toJson() const override;

Q_SIGNALS:
    void sgStatusChanged(ZK_User *user, CLDeclarations::Status status);
    void sgAuthTypeChanged(ZK_User *user, CLDeclarations::AuthType authType);

private:
    CLDeclarations::Status m_status = CLDeclarations::Offline;
    CLDeclarations::AuthType m_authType = CLDeclarations::Undefined;
    int m_groupId = 0;
    QString m_login;
    QString m_email;
    QByteArray m_publicKey;
    QJsonObject m_infoPublic;
    QJsonObject m_infoPrivate;
};
