/*
 * Turns the server's JSON parameters into typed fields with defaults, and works out the update
 * target from a file beside the executable. getInstance() creates the shared object on first use,
 * and the constructor reads the update file once, so later edits to it go unseen. Each
 * setServerInfo() call overwrites the earlier server values, falling back to defaults for absent
 * keys.
 */
#include "Parameters.h"

#include "UpdateTarget.h"
#include "WholeNumber.h"

#include <QCoreApplication>
#include <QJsonValue>

namespace QuorvelSettings {

namespace {

// A value of another type counts as absent; an empty string is kept.
QString textOr(const QJsonObject &config, const char *key, const QString &fallback)
{
    const QJsonValue value = config.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

bool flagOr(const QJsonObject &config, const char *key, bool fallback)
{
    const QJsonValue value = config.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}

// A JSON number: only a whole number in the int range counts, anything else
// gives the fallback.
int numberOr(const QJsonObject &config, const char *key, int fallback)
{
    return QuorvelCommon::wholeNumber<int>(config.value(QLatin1String(key))).value_or(fallback);
}

} // namespace

Parameters *Parameters::instance = nullptr;

Parameters *Parameters::getInstance()
{
    // Needs a QCoreApplication by the first call, for applicationDirPath(). A pointer already set
    // is returned as it is.
    if (!instance)
        instance = new Parameters(QCoreApplication::applicationDirPath() + QStringLiteral("/update"));
    return instance;
}

Parameters::Parameters(const QString &updateFilePath)
    : m_updateFile(updateFilePath)
{
    m_updateTarget = updateTargetFor(QuorvelCommon::updateFileContent(m_updateFile));
}

QString Parameters::updateTargetFor(const QByteArray &fileContent)
{
    return QuorvelCommon::updateTargetFor(fileContent);
}

void Parameters::setServerInfo(const QJsonObject &config)
{
    m_callUrl = textOr(config, "CALL_HTML_URL", QString());
    m_filesUrl = textOr(config, "FILES_URL", QString());
    m_landingPage = textOr(config, "LANDING_PAGE", QString());
    m_hiddenLogins = flagOr(config, "HIDDEN_LOGINS", false);
    m_searchLength = numberOr(config, "SEARCH_LENGTH", 0);
    // The order matters, as each minimum falls back on the one before: with only SEARCH_LENGTH 3
    // sent, all three become 3.
    m_minLoginLength = numberOr(config, "LOGIN_LENGTH", m_searchLength);
    m_minNameLength = numberOr(config, "USERNAME_LENGTH", m_minLoginLength);
    m_maxFileSize = numberOr(config, "MAX_FILE_SIZE", kDefaultMaxFileSize);
    m_serverVersion = textOr(config, "SERVER_VERSION", QStringLiteral("null"));
    // "v2.1" is kept as "2.1".
    if (m_serverVersion.startsWith(QLatin1Char('v')))
        m_serverVersion.remove(0, 1);
    m_hiddenCalls = flagOr(config, "HIDDEN_CALLS", false);
    m_allowDisablingPasswordRequest = flagOr(config, "ALLOW_DISABLING_PASSWORD_REQUEST_ON_MINIMIZING", false);
    m_enableAdminInvite = flagOr(config, "ENABLE_ADMIN_INVITE", false);
    m_bbbUrl = textOr(config, "BBB_URL", QString());
    m_remoteControlUrl = textOr(config, "CLIENT_REMOTE_CONTROL_URL", QString());
}

QString Parameters::getRemoteControllProxy() const
{
    QString url = m_remoteControlUrl;
    return url.replace(QLatin1String("https"), QLatin1String("wss"));
}

void Parameters::clearPasswordHash1()
{
    // Zeroed before clear(), which leaves no length to fill.
    m_passwordHash1.fill('\0');
    m_passwordHash1.clear();
}

void Parameters::clearPrivateKey()
{
    m_privateKey.fill('\0');
    m_privateKey.clear();
}

} // namespace QuorvelSettings
