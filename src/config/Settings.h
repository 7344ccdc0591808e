#pragma once

#include "OrganisationPolicy.h"

#include <QSettings>
#include <QString>
#include <QStringList>

class QFileInfo;
class QWidget;

namespace QuorvelSettings {

class Parameters;

// The client's persistent store over the platform settings. Every operation
// reads or writes one key at once; nothing is cached here. Per-user keys are
// the signed-in user's decimal id followed by the key name ("42autoCollapse"),
// per-server keys the hexadecimal Hash1 of the current server address.
//
// The file holds session ids, so it is kept readable by its owner only.
//
// The organisation's policy (OrganisationPolicy) is applied here: a getter
// gives the value in force (the locked value, else the user's, else the
// organisation's preset, else the built-in default), and a setter of a
// locked setting changes nothing.
class Settings : public QSettings
{
    Q_OBJECT

public:
    enum CollapseType { Hide = 0, Minimize = 1 };
    enum SdpSemantics { NewVersion = 0, OldVersion = 1, Compatibility = 2 };
    // What a notification of an incoming message shows besides the product
    // name: nothing of the message, who sent it, or who and the text.
    enum NotificationContent { NotifyNothing = 0, NotifySender = 1, NotifySenderAndText = 2 };

    // While one lives, the writes of the settings it was made for wait and
    // reach the file together when the last one goes: one replacement of the
    // file and one wait for the disk instead of one for each.
    class WriteBatch
    {
    public:
        // When the file gets what the batch set: as the batch ends, or as a
        // late write does (writeLate()). The outermost batch decides.
        enum class Ending { WriteNow, WriteLate };

        explicit WriteBatch(Settings *settings, Ending ending = Ending::WriteNow);
        ~WriteBatch();
        WriteBatch(const WriteBatch &) = delete;
        WriteBatch &operator=(const WriteBatch &) = delete;

    private:
        Settings *m_settings;
        Ending m_ending;
    };

    struct FileRecord
    {
        QString hash;
        QString modified;
        qint64 size = 0;
    };

    static constexpr int kDefaultCollapseTimeout = 30000;
    static constexpr int kDefaultSdpSemantics = Compatibility;

    static Settings *getInstance();

    // parameters: where the signed-in user's id comes from; not owned. No
    // organisation policy applies.
    explicit Settings(Parameters *parameters, QObject *parent = nullptr);
    // The same under the given policy (the process-wide store reads the
    // system's file, OrganisationPolicy::systemFile()).
    Settings(Parameters *parameters, const OrganisationPolicy &policy, QObject *parent = nullptr);
    ~Settings() override;

    const OrganisationPolicy &policy() const { return m_policy; }
    // The organisation locked the setting of this key (a key of the policy file).
    bool isLocked(const QString &key) const { return m_policy.locks(key); }
    // This build has the self-updater (QUORVEL_SELF_UPDATE).
    static bool selfUpdateBuilt();

    QString lastConnectedServer() const;
    void setLastConnectedServer(const QString &server);
    QString getCurrentServer() const;
    void setCurrentServer(const QString &server);

    QStringList servers() const;
    // The server the organisation preselects; empty when it names none.
    QString presetServer() const;
    void addServer(const QString &name);
    void updateServer(const QString &oldName, const QString &newName);
    void removeServer(const QString &name);

    QString serverHash() const;
    QString session() const;
    void setSession(const QString &session);
    void clearSession();
    QString sessionOTC() const;
    // The code is the setting's value at once; the file gets it a moment
    // later (writeLate()), after what the connection that set it brings first.
    void setSessionOTC(const QString &code);
    // The login the server's session was signed in with: a session the server
    // kept while the program was closed is unlocked with the password in the
    // form sign-in sends, which may be stretched for this login.
    QString sessionLogin() const;
    void setSessionLogin(const QString &login);

    void saveWidgetGeometry(QWidget *widget);
    // False when nothing was saved for the widget (or what was saved cannot be read).
    bool restoreWidgetGeometry(QWidget *widget);

    QString getLanguage() const;
    void setLanguage(const QString &language);

    // The colours the user chose: "system" (the desktop's scheme, the
    // default), "light" or "dark".
    QString getColourScheme() const;
    void setColourScheme(const QString &scheme);

    CollapseType getCollapseType() const;
    void setCollapseType(CollapseType type);
    bool getAutoCollapse() const;
    void setAutoCollapse(bool enabled);
    // Milliseconds; never above the organisation's locked maximum.
    int getCollapseTimeout() const;
    // Seconds. False, and nothing stored, above the organisation's locked maximum.
    bool setCollapseTimeout(int seconds);
    bool getPasswordRequestOnMinimizing() const;
    void setPasswordRequestOnMinimizing(bool enabled);
    // Per user; nothing of the message unless the user chose more.
    NotificationContent getNotificationContent() const;
    // False, storing nothing, where the organisation locked it.
    bool setNotificationContent(NotificationContent content);

    bool isUsedStreamer() const;
    void setUsedStreamer(bool used);
    QString getStreamerSharedDirPath() const;
    void setStreamerSharedDirPath(const QString &path);

    // False in a build without the self-updater.
    bool isUpdate() const;
    void setUpdate(bool enabled);

    QString preferredAudioInput() const;
    void setPreferredAudioInput(const QString &name);
    QString preferredAudioOutput() const;
    void setPreferredAudioOutput(const QString &name);

    int sdpSemantics() const;
    void setSdpSemantics(const SdpSemantics &semantics);

    // The file of the remembered contact keys of the account userId on the
    // current server, beside the settings file; and whether the account was
    // noted to have one (a store that went missing is told from the
    // account's first sign-in here). The note is kept in a small settings
    // file of its own beside this one (contactKeysNoteFile(), under
    // contactKeysNoteKey()), written by the store's writer thread, so that
    // noting never waits for the disk on the window's thread; a note that
    // this file holds (written by earlier versions) counts as well.
    QString contactKeysFile(int userId) const;
    bool hasContactKeys(int userId) const;
    // The account's store of contact keys was sealed here: an unsealed one is not taken.
    bool contactKeysSealed(int userId) const;
    // Keeps the note's mark in these settings too (a late write).
    void keepContactKeysMark(int userId);
    QString contactKeysNoteFile() const;
    QString contactKeysNoteKey(int userId) const;

    // The quiet rules (muted conversations, "Не беспокоить") of the account
    // userId on the current server, kept in this owner-only file.
    QStringList quietRules(int userId) const;
    void setQuietRules(int userId, const QStringList &rules);

    void updateFileSettings(const QFileInfo &file);
    FileRecord getFileSettings(const QFileInfo &file) const;
    void clearFilesSettings();

    static const QString m_lastConnectedServer;
    static const QString m_currentServer;
    static const QString m_servers;
    static const QString m_OTC;
    static const QString m_sessionLogin;
    static const QString m_id;
    static const QString m_collapseType;
    static const QString m_autoCollapse;
    static const QString m_collapseTimeout;
    static const QString m_passwordRequestOnMinimizing;
    static const QString m_files;
    static const QString m_hash;
    static const QString m_modified;
    static const QString m_size;
    static const QString m_language;
    static const QString m_colourScheme;
    static const QString m_isUsedStreamer;
    static const QString m_streamerSharedDirPath;
    static const QString m_isUpdate;
    static const QString m_preferedAudioInput;
    static const QString m_preferedAudioOutput;
    static const QString m_sdpSemantics;
    static const QString m_notificationContent;
    static const QString m_contactKeys;

signals:
    void preferredAudioInputChanged(QString preferedInput);
    void preferredAudioOutputChanged(QString preferedOutput);

protected:
    bool event(QEvent *event) override;

private:
    QString userKey(const QString &name) const;
    QString quietRulesKey(int userId) const;
    QString fileKey(const QFileInfo &file) const;
    void write(const QString &key, const QVariant &value);
    // write() unless the key holds text already: every write replaces the
    // file and waits for the disk, and each start and connection sets the
    // servers again, mostly to what they were.
    void writeChanged(const QString &key, const QString &text);
    // Writes pending changes to the file, past a lock left by a killed writer.
    void writeOut();
    bool m_writeFailed = false; // the last write did not land
    // Sets the value now and writes the file kLateWriteMs later, or with the
    // next write or sync that comes first: a write waits for the disk, and
    // the server's first answer on a new connection comes right after the
    // connection's own write.
    void writeLate(const QString &key, const QVariant &value);
    // Writes the file kLateWriteMs from now, unless a late write waits already.
    void scheduleLateWrite();
    // Writes what a late write left pending, if anything.
    void finishLateWrite();
    void writeServers(const QStringList &list);
    void protectFile();
    // Open write batches, and whether a write waits for the last to end.
    int m_batches = 0;
    bool m_batchWritePending = false;
    // Whether a late write waits for its turn (see writeLate()).
    bool m_lateWritePending = false;
    // A setter of a locked setting logs and returns true.
    bool refusedByPolicy(const QString &key, const char *setter) const;

    static Settings *m_instance;

    Parameters *m_parameters = nullptr;
    const OrganisationPolicy m_policy;
};

} // namespace QuorvelSettings
