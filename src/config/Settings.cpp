/*
 * Keeps the program's settings in a QSettings store, under the rules of the organisation's policy.
 * Getters combine the stored value with the policy and a default where a policy applies, and
 * setters of lockable keys may refuse. Changes reach the disk through writeOut: at once from
 * write, after a short wait from writeLate, or when the outermost WriteBatch ends. Session,
 * contact-key and quiet-rule entries are keyed by the current server's hash and other entries by
 * the user's id, so the server and the user must be set before these are read or written.
 */
#include "Settings.h"
#include "BuildChoices.h"
#include "Functions.h"
#include "Parameters.h"
#include "SafeFiles.h"
#include "SharedDefaults.h"
#include "WriteProblems.h"
#include "ZK_Crypt.h"
#include "settings_logging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace QuorvelSettings {

// These strings are the names in the users' existing files, and the policy is asked by several of
// them too. Changing one, even an odd spelling such as prefferedAudioInput, makes the stored value
// unreachable.
const QString Settings::m_lastConnectedServer = QStringLiteral("lastConnectedServer");
const QString Settings::m_currentServer = QStringLiteral("currentServer");
const QString Settings::m_servers = QStringLiteral("servers");
const QString Settings::m_OTC = QStringLiteral("otc");
const QString Settings::m_sessionLogin = QStringLiteral("login");
const QString Settings::m_id = QStringLiteral("id");
const QString Settings::m_collapseType = QStringLiteral("collapseType");
const QString Settings::m_autoCollapse = QStringLiteral("autoCollapse");
const QString Settings::m_collapseTimeout = QStringLiteral("collapseTimeout");
const QString Settings::m_passwordRequestOnMinimizing = QStringLiteral("passwordRequestOnMinimizing");
const QString Settings::m_files = QStringLiteral("files");
const QString Settings::m_hash = QStringLiteral("hash");
const QString Settings::m_modified = QStringLiteral("modified");
const QString Settings::m_size = QStringLiteral("size");
const QString Settings::m_language = QStringLiteral("language");
const QString Settings::m_colourScheme = QStringLiteral("colourScheme");
const QString Settings::m_isUsedStreamer = QStringLiteral("isUsedStreamer");
const QString Settings::m_streamerSharedDirPath = QStringLiteral("streamerSharedDirPath");
const QString Settings::m_isUpdate = QStringLiteral("isUpdate");
const QString Settings::m_preferedAudioInput = QStringLiteral("prefferedAudioInput");
const QString Settings::m_preferedAudioOutput = QStringLiteral("prefferedAudioOutput");
const QString Settings::m_sdpSemantics = QStringLiteral("sdpSemantics");
const QString Settings::m_notificationContent = QStringLiteral("notificationContent");
const QString Settings::m_contactKeys = QStringLiteral("contactKeys");

Settings *Settings::m_instance = nullptr;

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// How long a late write waits: the page the answer brings is drawn by then.
constexpr int kLateWriteMs = 250;

} // namespace

Settings *Settings::getInstance()
{
    // There is no lock here, so the first call must be over before another thread asks for the
    // instance.
    if (!m_instance) {
        // The crypto service comes first; it creates the server parameters.
        ZK_Crypt::getInstance();
        // Read once per run, and reported once.
        const OrganisationPolicy policy = OrganisationPolicy::readSystem(OrganisationPolicy::systemFile());
        for (const OrganisationPolicy::Problem &problem : policy.problems())
            qCWarning(lcPolicy).noquote()
                << OrganisationPolicy::describeForLog(problem) + QStringLiteral(": refused");
        if (policy.state() != OrganisationPolicy::State::None)
            qCInfo(lcPolicy) << "applied" << policy.filesRead();
        m_instance = new Settings(Parameters::getInstance(), policy);
    }
    return m_instance;
}

Settings::Settings(Parameters *parameters, QObject *parent)
    : Settings(parameters, OrganisationPolicy(), parent)
{
}

Settings::Settings(Parameters *parameters, const OrganisationPolicy &policy, QObject *parent)
    : QSettings(parent)
    , m_parameters(parameters)
    , m_policy(policy)
{
    // With fallbacks on, QSettings would also look in the organisation-wide and system-wide files,
    // and a value from there would pass for the user's own choice.
    setFallbacksEnabled(false);
    // A write the process never checked: the file goes back to what it was,
    // and is read again.
    if (QFileInfo::exists(fileName() + QStringLiteral(".kept"))) {
        QuorvelCommon::SafeFiles::restoreUncheckedWrite(fileName());
        // The base class has already read the file by now; sync makes it take in the restored
        // content.
        sync();
    }
    // Comes after the restoring, so that the file put back is restricted as well.
    protectFile();
}

bool Settings::selfUpdateBuilt()
{
    return BuildChoices::selfUpdate();
}

bool Settings::refusedByPolicy(const QString &key, const char *setter) const
{
    // True means that the caller must leave without writing. The log gets the setter and the key,
    // not the value.
    if (!m_policy.locks(key))
        return false;
    qCInfo(lcPolicy) << setter << "refused: the organisation locked" << key;
    return true;
}

Settings::~Settings()
{
    // Must happen here: the base class destructor would write what is pending on its own, past the
    // checks of writeOut.
    writeOut();
}

// setValue makes QSettings post an UpdateRequest to itself, which the base class answers by
// writing the file. This override handles each such event without passing it on: a pending late
// write will cover the change, a failed write has its own retry, and otherwise writeOut runs now.
bool Settings::event(QEvent *event)
{
    // The store's own write on the next turn waits for the late write.
    if (event->type() == QEvent::UpdateRequest && m_lateWritePending)
        return true;
    // The platform store writes pending changes on this event; they are
    // written here instead, and checked.
    if (event->type() == QEvent::UpdateRequest) {
        // After a failed write the changes wait for the next try of its own.
        if (!m_writeFailed)
            writeOut();
        return true;
    }
    return QSettings::event(event);
}

// The file is created owner-only before anything is written to it; a rewrite
// keeps the mode of the file it replaces, and the mode is checked again after
// every write all the same.
void Settings::protectFile()
{
    const QString path = fileName();
    if (path.isEmpty())
        return;
    QuorvelCommon::Functions::createOwnerOnly(path);
    QFile file(path);
    // Qt reports the current user's rights next to the owner's: a file of mode 0600 gives 0x6600,
    // and without the user bits 0x6000, which equals kOwnerOnly. Mode 0644 leaves 0x6044 and is
    // corrected. Without the mask the comparison would fail for a correct file too.
    if (file.exists()
        && (file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser)) != kOwnerOnly
        && !file.setPermissions(kOwnerOnly))
        qCWarning(lcSettings) << Q_FUNC_INFO << "cannot restrict" << path << file.errorString();
}

void Settings::writeOut()
{
    // This write takes in everything set so far, so a late write still waiting has nothing left to
    // do; its timer finds the flag down.
    m_lateWritePending = false;
    const bool whole = QuorvelCommon::SafeFiles::syncWhole(*this);
    protectFile();
    // Read by event, which leaves the changes alone until a retry through this method succeeds.
    m_writeFailed = !whole;
    const QString path = fileName();
    if (path.isEmpty())
        return;
    // What did not land waits here, and is written again until it does.
    if (whole)
        WriteProblems::instance()->succeeded(path);
    else
        WriteProblems::instance()->failed(path, this, [this] { writeOut(); });
}

void Settings::write(const QString &key, const QVariant &value)
{
    // The new value can be read back at once, also inside a batch; only the write to disk is put
    // off.
    setValue(key, value);
    if (m_batches > 0) {
        m_batchWritePending = true;
        return;
    }
    writeOut();
}

void Settings::writeLate(const QString &key, const QVariant &value)
{
    // Differs from write only in when the file is written; inside a batch the batch's own ending
    // decides that instead.
    setValue(key, value);
    if (m_batches > 0) {
        m_batchWritePending = true;
        return;
    }
    scheduleLateWrite();
}

void Settings::scheduleLateWrite()
{
    // Later changes join the wait already running and do not restart it: changes at 0 and 200 ms
    // are both written at 250 ms.
    if (m_lateWritePending)
        return;
    m_lateWritePending = true;
    // With this as the receiver, the timer is dropped if the object goes first. The quit
    // connection is made on each scheduling, so it has to be unique or it would pile up.
    QTimer::singleShot(kLateWriteMs, this, &Settings::finishLateWrite);
    // The shared instance lives as long as the process: a quit does not wait.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &Settings::finishLateWrite,
                Qt::UniqueConnection);
}

void Settings::finishLateWrite()
{
    // Both the timer and the quit can call this, and a plain write may have come before either;
    // the flag lets only the first of them write.
    if (m_lateWritePending)
        writeOut();
}

Settings::WriteBatch::WriteBatch(Settings *settings, Ending ending)
    : m_settings(settings)
    , m_ending(ending)
{
    // Batches nest by this count, and the settings object must outlive each of them.
    ++m_settings->m_batches;
}

Settings::WriteBatch::~WriteBatch()
{
    // Only the last batch to end writes, and only if something was set meanwhile. Its own ending
    // counts: an inner batch that would write at once inside an outer WriteLate one is written
    // late.
    if (--m_settings->m_batches > 0 || !m_settings->m_batchWritePending)
        return;
    m_settings->m_batchWritePending = false;
    if (m_ending == Ending::WriteLate)
        m_settings->scheduleLateWrite();
    else
        m_settings->writeOut();
}

void Settings::writeChanged(const QString &key, const QString &text)
{
    // An absent key reads as an empty string, so contains is needed for an empty text to be stored
    // the first time.
    if (contains(key) && value(key).toString() == text)
        return;
    write(key, text);
}

QString Settings::userKey(const QString &name) const
{
    // The number and the name are joined without a separator: user 42 has "42autoCollapse", and
    // without parameters the key is "0autoCollapse".
    return QString::number(m_parameters ? m_parameters->getId() : 0) + name;
}

QString Settings::lastConnectedServer() const
{
    return value(m_lastConnectedServer).toString();
}

void Settings::setLastConnectedServer(const QString &server)
{
    writeChanged(m_lastConnectedServer, server);
}

QString Settings::getCurrentServer() const
{
    return value(m_currentServer).toString();
}

void Settings::setCurrentServer(const QString &server)
{
    writeChanged(m_currentServer, server);
}

QStringList Settings::servers() const
{
    qCInfo(lcSettings) << Q_FUNC_INFO;
    // A locked list hides the stored one without erasing it. Otherwise the stored list wins, even
    // when it is empty, and the preset or the built-in list serves only while nothing is stored.
    if (m_policy.locks(m_servers))
        return m_policy.value(m_servers).toStringList();
    if (!contains(m_servers))
        return m_policy.presets(m_servers) ? m_policy.value(m_servers).toStringList()
                                           : SharedDefaults::kDefaultServers;
    return value(m_servers).toStringList();
}

QString Settings::presetServer() const
{
    return m_policy.value(m_currentServer).toString();
}

void Settings::writeServers(const QStringList &list)
{
    // An empty list must stay distinguishable from an absent key; QSettings
    // writes an empty QStringList as an empty QVariant list, which reads back
    // as an empty list.
    write(m_servers, QVariant(list));
}

void Settings::addServer(const QString &name)
{
    qCInfo(lcSettings) << Q_FUNC_INFO << name;
    if (refusedByPolicy(m_servers, Q_FUNC_INFO))
        return;
    // Starts from the list in force, so the first edit copies the preset or built-in servers into
    // the user's own store; from then on a changed preset no longer shows unless it is locked.
    QStringList list = servers();
    if (!list.contains(name))
        list.append(name);
    writeServers(list);
}

void Settings::updateServer(const QString &oldName, const QString &newName)
{
    qCInfo(lcSettings) << Q_FUNC_INFO << oldName << newName;
    if (refusedByPolicy(m_servers, Q_FUNC_INFO))
        return;
    // With the list a, b: renaming a to c gives c, b; renaming a to b leaves only b; renaming a to
    // a changes nothing; and renaming an unknown x to c gives a, b, c.
    QStringList list = servers();
    const int index = list.indexOf(oldName);
    if (index < 0) {
        list.append(newName);
    } else if (list.contains(newName)) {
        // An edit that kept the name is no rename: dropping the entry as a
        // duplicate of itself would lose it.
        if (newName != oldName)
            list.removeAt(index);
    } else {
        list[index] = newName;
    }
    writeServers(list);
}

void Settings::removeServer(const QString &name)
{
    qCInfo(lcSettings) << Q_FUNC_INFO << name;
    if (refusedByPolicy(m_servers, Q_FUNC_INFO))
        return;
    QStringList list = servers();
    // Removing the last server stores an empty list, so the default servers do not come back.
    list.removeOne(name);
    writeServers(list);
}

QString Settings::serverHash() const
{
    // Worked out anew from the current server's text on each call. Another spelling of the same
    // address gives another hash, and with it other session, quiet-rule and contact-key entries.
    return ZK_Crypt::hashToText(ZK_Crypt::Hash1(getCurrentServer().toLocal8Bit()));
}

QString Settings::contactKeysFile(int userId) const
{
    const QFileInfo settings(fileName());
    // For settings in "app.conf" and user 42 this is "app-keys/<hash>-42.keys" in the same
    // directory.
    return settings.dir().filePath(settings.completeBaseName() + QStringLiteral("-keys/") + serverHash()
                                   + QLatin1Char('-') + QString::number(userId) + QStringLiteral(".keys"));
}

QString Settings::quietRulesKey(int userId) const
{
    return QStringLiteral("quiet/") + serverHash() + QLatin1Char('-') + QString::number(userId);
}

QStringList Settings::quietRules(int userId) const
{
    return value(quietRulesKey(userId)).toStringList();
}

void Settings::setQuietRules(int userId, const QStringList &rules)
{
    if (!rules.isEmpty()) {
        write(quietRulesKey(userId), rules);
        return;
    }
    // No rules means no key, rather than a stored empty list. remove does not pass through write,
    // so the file has to be written here, and an open batch does not delay it.
    remove(quietRulesKey(userId));
    writeOut();
}

bool Settings::hasContactKeys(int userId) const
{
    const QString key = contactKeysNoteKey(userId);
    // Any mark counts: QVariant turns text into true unless it is empty, "0" or "false", so
    // "sealed" passes too.
    if (value(key).toBool())
        return true;
    const QString noteFile = contactKeysNoteFile();
    // The note is a separate INI file that uses the same key; it is opened only when the store
    // itself has no mark.
    return QFileInfo::exists(noteFile) && QSettings(noteFile, QSettings::IniFormat).value(key).toBool();
}

bool Settings::contactKeysSealed(int userId) const
{
    const QString key = contactKeysNoteKey(userId);
    const QString noteFile = contactKeysNoteFile();
    // Stricter than hasContactKeys: only the exact text counts, but either place is enough.
    return value(key).toString() == QLatin1String("sealed")
        || (QFileInfo::exists(noteFile)
            && QSettings(noteFile, QSettings::IniFormat).value(key).toString() == QLatin1String("sealed"));
}

void Settings::keepContactKeysMark(int userId)
{
    // Copied from the note once the note holds it: removing the store and
    // its note no longer passes for a first sign-in here.
    const QString key = contactKeysNoteKey(userId);
    // The first test rules out a mark in the store, so contactKeysSealed can only be true because
    // of the note. A mark already copied causes no further write.
    if (value(key).toString() != QLatin1String("sealed") && contactKeysSealed(userId))
        writeLate(key, QStringLiteral("sealed"));
}

QString Settings::contactKeysNoteFile() const
{
    const QFileInfo settings(fileName());
    // Stands beside the key directory: "app.conf" gives "app-keys.conf".
    return settings.dir().filePath(settings.completeBaseName() + QStringLiteral("-keys.conf"));
}

QString Settings::contactKeysNoteKey(int userId) const
{
    return m_contactKeys + QLatin1Char('/') + serverHash() + QLatin1Char('-') + QString::number(userId);
}

QString Settings::session() const
{
    return value(serverHash()).toString();
}

void Settings::setSession(const QString &session)
{
    write(serverHash(), session);
}

void Settings::clearSession()
{
    const QString hash = serverHash();
    // Only the last of the three goes through write, so the session, the login and the code are
    // blanked with one write of the file. The keys stay, but an empty string reads the same as an
    // absent one.
    setValue(hash, QString());
    setValue(hash + m_sessionLogin, QString());
    write(hash + m_OTC, QString());
}

QString Settings::sessionOTC() const
{
    return value(serverHash() + m_OTC).toString();
}

void Settings::setSessionOTC(const QString &code)
{
    writeLate(serverHash() + m_OTC, code);
}

QString Settings::sessionLogin() const
{
    return value(serverHash() + m_sessionLogin).toString();
}

void Settings::setSessionLogin(const QString &login)
{
    writeLate(serverHash() + m_sessionLogin, login);
}

void Settings::saveWidgetGeometry(QWidget *widget)
{
    // The object name is the whole key, so it must be set, differ between widgets and not match
    // another key such as "servers".
    write(widget->objectName(), widget->saveGeometry());
}

bool Settings::restoreWidgetGeometry(QWidget *widget)
{
    // With nothing stored the byte array is empty, and restoreGeometry then returns false and
    // leaves the widget as it is.
    return widget->restoreGeometry(value(widget->objectName()).toByteArray());
}

QString Settings::getLanguage() const
{
    return m_policy.inForce(m_language, value(m_language), SharedDefaults::kDefaultLanguage).toString();
}

void Settings::setLanguage(const QString &language)
{
    if (!refusedByPolicy(m_language, Q_FUNC_INFO))
        write(m_language, language);
}

QString Settings::getColourScheme() const
{
    const QString scheme = value(m_colourScheme).toString();
    // Anything but the two known names, an absent value included, reads as "system".
    return scheme == QLatin1String("light") || scheme == QLatin1String("dark") ? scheme
                                                                               : QStringLiteral("system");
}

void Settings::setColourScheme(const QString &scheme)
{
    write(m_colourScheme, scheme);
}

Settings::CollapseType Settings::getCollapseType() const
{
    bool ok = false;
    const int type = value(userKey(m_collapseType)).toInt(&ok);
    // An absent, unreadable or unknown number falls back to Hide.
    return ok && type == Minimize ? Minimize : Hide;
}

void Settings::setCollapseType(CollapseType type)
{
    write(userKey(m_collapseType), static_cast<int>(type));
}

bool Settings::getAutoCollapse() const
{
    // The policy knows the setting by its bare name and the store by the name with the user's id,
    // so one policy value covers every user of the machine.
    return m_policy.inForce(m_autoCollapse, value(userKey(m_autoCollapse)), false).toBool();
}

void Settings::setAutoCollapse(bool enabled)
{
    if (!refusedByPolicy(m_autoCollapse, Q_FUNC_INFO))
        write(userKey(m_autoCollapse), enabled);
}

int Settings::getCollapseTimeout() const
{
    bool ok = false;
    // The store holds milliseconds and the policy seconds. Under a locked 300 a stored 600000 is
    // cut to 300000, while 60000 stays; under a mere preset of 300 the user's 600000 stands.
    int timeout = value(userKey(m_collapseTimeout)).toInt(&ok);
    // A timeout of zero or less would lock the session again right after
    // every unlock.
    if (!ok || timeout <= 0)
        timeout = m_policy.presets(m_collapseTimeout) ? m_policy.value(m_collapseTimeout).toInt() * 1000
                                                      : kDefaultCollapseTimeout;
    // A locked time is a maximum: the user may choose less.
    if (m_policy.locks(m_collapseTimeout))
        timeout = qMin(timeout, m_policy.value(m_collapseTimeout).toInt() * 1000);
    return timeout;
}

bool Settings::setCollapseTimeout(int seconds)
{
    // A locked time is a maximum: a longer one is refused, never cut to another number.
    if (m_policy.locks(m_collapseTimeout) && seconds > m_policy.value(m_collapseTimeout).toInt()) {
        // Nothing is stored on this path; the false lets the caller tell the user.
        qCInfo(lcPolicy) << Q_FUNC_INFO << "refused: the organisation's maximum is"
                         << m_policy.value(m_collapseTimeout).toInt() << "s";
        return false;
    }
    // The product is computed in int, so seconds must not exceed 2147483.
    write(userKey(m_collapseTimeout), seconds * 1000);
    return true;
}

bool Settings::getPasswordRequestOnMinimizing() const
{
    return m_policy
        .inForce(m_passwordRequestOnMinimizing, value(userKey(m_passwordRequestOnMinimizing)), true)
        .toBool();
}

void Settings::setPasswordRequestOnMinimizing(bool enabled)
{
    if (!refusedByPolicy(m_passwordRequestOnMinimizing, Q_FUNC_INFO))
        write(userKey(m_passwordRequestOnMinimizing), enabled);
}

Settings::NotificationContent Settings::getNotificationContent() const
{
    // The store keeps the choice's number; the policy names it.
    static const QStringList kPolicyNames {QStringLiteral("nothing"), QStringLiteral("sender"),
                                           QStringLiteral("senderAndText")};
    // May hold the number from the user's store or a name from the policy, so both forms are read
    // below.
    const QVariant inForce
        = m_policy.inForce(m_notificationContent, value(userKey(m_notificationContent)), int(NotifyNothing));
    bool ok = false;
    // A stored 2 converts directly; the policy's "sender" does not and becomes its index, 1. The
    // order of kPolicyNames therefore has to follow the enum's numbers. An unknown name gives -1
    // and ends as NotifyNothing.
    int content = inForce.toInt(&ok);
    if (!ok)
        content = kPolicyNames.indexOf(inForce.toString());
    // Anything unknown shows the least.
    if (content != NotifySender && content != NotifySenderAndText)
        return NotifyNothing;
    return static_cast<NotificationContent>(content);
}

bool Settings::setNotificationContent(NotificationContent content)
{
    if (refusedByPolicy(m_notificationContent, Q_FUNC_INFO))
        return false;
    write(userKey(m_notificationContent), static_cast<int>(content));
    return true;
}

bool Settings::isUsedStreamer() const
{
    return value(userKey(m_isUsedStreamer), false).toBool();
}

void Settings::setUsedStreamer(bool used)
{
    write(userKey(m_isUsedStreamer), used);
}

QString Settings::getStreamerSharedDirPath() const
{
    return value(userKey(m_streamerSharedDirPath)).toString();
}

void Settings::setStreamerSharedDirPath(const QString &path)
{
    write(userKey(m_streamerSharedDirPath), path);
}

bool Settings::isUpdate() const
{
    // In a build without self-update neither a stored value nor the policy can turn it on.
    if (!selfUpdateBuilt())
        return false;
    return m_policy.inForce(m_isUpdate, value(m_isUpdate), true).toBool();
}

void Settings::setUpdate(bool enabled)
{
    if (selfUpdateBuilt() && !refusedByPolicy(m_isUpdate, Q_FUNC_INFO))
        write(m_isUpdate, enabled);
}

QString Settings::preferredAudioInput() const
{
    return value(m_preferedAudioInput).toString();
}

void Settings::setPreferredAudioInput(const QString &name)
{
    // Stored before the signal, so that a listener reading the setting back gets the new name.
    write(m_preferedAudioInput, name);
    emit preferredAudioInputChanged(name);
}

QString Settings::preferredAudioOutput() const
{
    return value(m_preferedAudioOutput).toString();
}

void Settings::setPreferredAudioOutput(const QString &name)
{
    // The same order as for the input: first the value, then the signal.
    write(m_preferedAudioOutput, name);
    emit preferredAudioOutputChanged(name);
}

int Settings::sdpSemantics() const
{
    // An absent key and a number out of range give the default, but text that is no number gives
    // NewVersion. The range test relies on NewVersion being the lowest of the modes and
    // Compatibility the highest.
    if (!contains(m_sdpSemantics))
        return kDefaultSdpSemantics;
    bool ok = false;
    const int semantics = value(m_sdpSemantics).toInt(&ok);
    if (!ok)
        return NewVersion;
    // The call engine knows three modes only.
    return semantics >= NewVersion && semantics <= Compatibility ? semantics : kDefaultSdpSemantics;
}

void Settings::setSdpSemantics(const SdpSemantics &semantics)
{
    write(m_sdpSemantics, static_cast<int>(semantics));
}

QString Settings::fileKey(const QFileInfo &file) const
{
    // The path is hashed because its slashes would be read as nested groups. The closing slash
    // makes each file a group of its own, as in "files/<hash>/size". The record belongs to the
    // path, so a moved file starts without one.
    return m_files + QLatin1Char('/')
        + ZK_Crypt::hashToText(ZK_Crypt::md5(file.absoluteFilePath().toLocal8Bit())) + QLatin1Char('/');
}

void Settings::updateFileSettings(const QFileInfo &file)
{
    // The whole content is read through the hash on the calling thread, so a large file takes its
    // time.
    QCryptographicHash content(QCryptographicHash::Md5);
    QFile input(file.absoluteFilePath());
    if (input.open(QIODevice::ReadOnly))
        content.addData(&input);
    const QString key = fileKey(file);
    setValue(key + m_hash, ZK_Crypt::hashToText(content.result()));
    // Kept as Qt's default date text, which has no milliseconds; whoever compares it must format
    // the other date in the same way.
    setValue(key + m_modified, file.lastModified().toString());
    // Last of the three, so that one write of the file covers the whole record.
    write(key + m_size, file.size());
}

Settings::FileRecord Settings::getFileSettings(const QFileInfo &file) const
{
    const QString key = fileKey(file);
    FileRecord record;
    record.hash = value(key + m_hash).toString();
    record.modified = value(key + m_modified).toString();
    // A file never recorded gives empty texts and a size of 0, not an error.
    record.size = value(key + m_size, 0).toLongLong();
    return record;
}

void Settings::clearFilesSettings()
{
    // Removing the group's name removes every record under it. As remove only changes the store in
    // memory, the write has to follow.
    remove(m_files);
    writeOut();
}

} // namespace QuorvelSettings

#include "moc_Settings.cpp"
