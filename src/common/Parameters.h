#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace QuorvelSettings {

// What the client learns at run time and never persists: the server's
// announced parameters, the signed-in user's session values and the update
// target chosen by the optional "update" file beside the executable.
class Parameters
{
public:
    static constexpr int kDefaultMaxFileSize = 104857600;

    static Parameters *getInstance();
    static Parameters *instance;

    // updateFilePath: where the update branch file is read from.
    explicit Parameters(const QString &updateFilePath);

    void setServerInfo(const QJsonObject &config);

    QString getCallUrl() const { return m_callUrl; }
    QString getFilesUrl() const { return m_filesUrl; }
    QString getLandingPage() const { return m_landingPage; }

    int getId() const { return m_id; }
    void setId(int id) { m_id = id; }
    void clearId() { m_id = 0; }
    bool hasValidID() const { return m_id > 0; }

    bool isLoggedIn() const { return m_loggedIn; }
    void setLoggedIn(bool loggedIn) { m_loggedIn = loggedIn; }

    QByteArray getPasswordHash1() const { return m_passwordHash1; }
    void setPasswordHash1(const QByteArray &hash) { m_passwordHash1 = hash; }
    void clearPasswordHash1();

    // The login the session's password is stretched with (see
    // PasswordStretch); empty when the session signed in with the
    // password's own hashes.
    QString getStretchLogin() const { return m_stretchLogin; }
    void setStretchLogin(const QString &login) { m_stretchLogin = login; }

    QByteArray getPrivateKey() const { return m_privateKey; }
    void setPrivateKey(const QByteArray &key) { m_privateKey = key; }
    void clearPrivateKey();

    bool getHiddenLogin() const { return m_hiddenLogins; }
    int getSearchLength() const { return m_searchLength; }
    int getMinLoginLength() const { return m_minLoginLength; }
    int getMinNameLength() const { return m_minNameLength; }
    int getMaxFileSize() const { return m_maxFileSize; }
    QString getServerVersiuon() const { return m_serverVersion; }
    bool getHiddenCalls() const { return m_hiddenCalls; }
    bool getAllowDisablingPasswordRequestOnMinimizing() const { return m_allowDisablingPasswordRequest; }
    bool getEnableAdminInvite() const { return m_enableAdminInvite; }
    QString getBbbServer() const { return m_bbbUrl; }
    QString getRemoteControllProxy() const;

    QString getUpdateFile() const { return m_updateFile; }
    QString getUpdateTarget() const { return m_updateTarget; }

    // The update target for the given content of the update file (empty when
    // the file is absent or unreadable).
    static QString updateTargetFor(const QByteArray &fileContent);

private:
    QString m_callUrl;
    QString m_filesUrl;
    QString m_landingPage;
    int m_id = 0;
    bool m_loggedIn = false;
    QByteArray m_passwordHash1;
    QString m_stretchLogin;
    QByteArray m_privateKey;
    bool m_hiddenLogins = false;
    int m_searchLength = 0;
    int m_minLoginLength = 0;
    int m_minNameLength = 0;
    int m_maxFileSize = kDefaultMaxFileSize;
    QString m_serverVersion = QStringLiteral("null");
    bool m_hiddenCalls = false;
    bool m_allowDisablingPasswordRequest = false;
    bool m_enableAdminInvite = false;
    QString m_bbbUrl;
    QString m_remoteControlUrl;
    QString m_updateFile;
    QString m_updateTarget;
};

} // namespace QuorvelSettings
