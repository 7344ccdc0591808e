// Request slots of session start, sign-in and account.

#include "WSClient.h"

#include "Parameters.h"
#include "ZK_Crypt.h"
#include "network_logging.h"

QString WSClient::passwordHashText(const QString &password)
{
    return ZK_Crypt::hashToText(ZK_Crypt::passwordHash2(password));
}

void WSClient::getContactList()
{
    sendServerMessage(QStringLiteral("getContactList"),
                      QJsonObject({{QStringLiteral("id"), m_parameters->getId()}}));
}

void WSClient::getUnreaded()
{
    sendServerMessage(QStringLiteral("getUnread"), QJsonObject());
}

void WSClient::sendLogin(const QString &login, const QString &password)
{
    m_parameters->setPasswordHash1(ZK_Crypt::passwordHash1(password));
    sendServerMessage(QStringLiteral("login"),
                      QJsonObject({{QStringLiteral("login"), login},
                                   {QStringLiteral("pass"), passwordHashText(password)}}));
}

void WSClient::sendRelogin(const QString &password)
{
    m_parameters->setPasswordHash1(ZK_Crypt::passwordHash1(password));
    sendServerMessage(QStringLiteral("login"),
                      QJsonObject({{QStringLiteral("pass"), passwordHashText(password)}}));
}

void WSClient::sendFakeRelogin()
{
    sendServerMessage(QStringLiteral("login"), QJsonObject());
}

void WSClient::proceedLogout()
{
    m_loggingOut = true;
    sendServerMessage(QStringLiteral("logout"),
                      QJsonObject({{QStringLiteral("id"), QString::number(m_parameters->getId())}}));
}

void WSClient::passwordResetRequest(const QString &email)
{
    startAccountRequest(AccountRequest::PasswordResetRequest);
    sendServerMessage(QStringLiteral("passwordResetRequest"),
                      QJsonObject({{QStringLiteral("email"), email}}));
}

void WSClient::passwordReset(const QString &code, const QString &password)
{
    startAccountRequest(AccountRequest::PasswordReset);
    sendServerMessage(QStringLiteral("passwordReset"),
                      QJsonObject({{QStringLiteral("code"), code},
                                   {QStringLiteral("password"), passwordHashText(password)}}));
}

void WSClient::checkRegistrationCode(const QString &code)
{
    startAccountRequest(AccountRequest::RegistrationCode);
    sendServerMessage(QStringLiteral("checkRegistrationCode"), QJsonObject({{QStringLiteral("code"), code}}));
}

void WSClient::doRegistration(const QString &userName, const QString &login, const QString &password,
                              const QString &code)
{
    startAccountRequest(AccountRequest::Registration);
    sendServerMessage(QStringLiteral("registerUser"),
                      QJsonObject({{QStringLiteral("name"), userName},
                                   {QStringLiteral("login"), login},
                                   {QStringLiteral("pass"), passwordHashText(password)},
                                   {QStringLiteral("code"), code}}));
}

void WSClient::getSessionList()
{
    sendServerMessage(QStringLiteral("get_session_list"), QJsonObject());
}

void WSClient::terminateSession(const QJsonArray &sessions)
{
    sendServerMessage(QStringLiteral("terminate_session"),
                      QJsonObject({{QStringLiteral("session_list"), sessions}}));
}

void WSClient::requestUserSearchCode()
{
    sendServerMessage(QStringLiteral("getNewUserSearchCode"), QJsonObject());
}

void WSClient::trySendInvite(const QString &email, int langCode)
{
    const QString language = langCode == 1 ? QStringLiteral("RU") : QStringLiteral("EN");
    sendServerMessage(
        QStringLiteral("create_admin_invite"),
        QJsonObject({{QStringLiteral("email"), email}, {QStringLiteral("language"), language}}));
}

void WSClient::saveAccountSettings(const QString &name, const QString &oldPassword,
                                   const QString &newPassword)
{
    QJsonObject json = QJsonObject({{QStringLiteral("name"), name}});
    if (oldPassword.isEmpty() || newPassword.isEmpty()) {
        m_pendingPasswordHash1.clear();
        sendServerMessage(QStringLiteral("saveAccountProps"), json);
        return;
    }

    const QByteArray newHash1 = ZK_Crypt::passwordHash1(newPassword);
    const QByteArray privateKey = m_parameters->getPrivateKey();
    const QByteArray blob = privateKey.isEmpty()
        ? QByteArray()
        : ZK_Crypt::encrypt(privateKey, newHash1, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7);
    if (blob.isEmpty()) {
        // Without the private key the server's copy would be replaced by an
        // empty one: the change is refused here and reported the way the
        // server reports an empty key.
        qCWarning(wsClientLogger) << Q_FUNC_INFO << "no private key in this session; password not changed";
        m_pendingPasswordHash1.clear();
        QJsonObject result({{QStringLiteral("command"), QStringLiteral("account_props")},
                            {QStringLiteral("status"), QStringLiteral("priv_enc_is_empty")}});
        emit accountSettingsChangeResult(&result);
        return;
    }

    m_pendingPasswordHash1 = newHash1;
    json.insert(QStringLiteral("oldpass"), passwordHashText(oldPassword));
    json.insert(QStringLiteral("hash2"), passwordHashText(newPassword));
    json.insert(QStringLiteral("priv_enc"), QString::fromLatin1(blob.toBase64()));
    sendServerMessage(QStringLiteral("saveAccountProps"), json);
}

void WSClient::changeBlockPassword(const QString &currentPass, const QString &blockPass)
{
    sendServerMessage(QStringLiteral("changeBlockPassword"),
                      QJsonObject({{QStringLiteral("hash2"), passwordHashText(currentPass)},
                                   {QStringLiteral("blockPass"), passwordHashText(blockPass)}}));
}

void WSClient::savePublicInfo(const QJsonObject &info)
{
    sendServerMessage(QStringLiteral("savePublicInfo"), QJsonObject({{QStringLiteral("info"), info}}));
}
