#pragma once

#include <QObject>
#include <QThread>
#include <QTimer>

class UpdaterHttpClient;

// Schedule, state and install step of the self-update. The network and file
// work runs in UpdaterHttpClient on the updater's own thread.
//
// Updates come only from an https file service. A client built with an
// update key downloads a new version only from a list whose statement is
// signed with that key, names this client's target and a version newer than
// the installed one, and installs it only after the user confirmed that
// version
// (installUpdate(), the banner's button): the program then quits, and on the
// way out the install helper is started; it replaces the files once this
// process has ended and starts the program again. Quitting without that
// confirmation installs nothing. A client built without a key only
// announces that a new version exists.
class Updater : public QObject
{
    Q_OBJECT

public:
    enum State { Idle = 0, Checking = 1, Ready = 2 };

    static constexpr int kDefaultInterval = 7200000;

    // Checks with the update key this client was built with.
    Updater(const QString &filesUrl, const QString &target, QObject *parent = nullptr);
    // Checks with the given PEM public key (empty: only announce).
    Updater(const QString &filesUrl, const QString &target, const QByteArray &signingKeyPem,
            QObject *parent = nullptr);
    ~Updater() override;

    void start(bool immediately);
    void stop();
    int remainingTime() const;
    void setUpdateTimeout(int ms);
    int updateTimeout() const { return m_interval; }

    int state() const { return m_state; }
    bool hasClient() const { return m_client != nullptr; }
    // With a valid update key: new versions are downloaded and installed;
    // without: only announced.
    bool installsUpdates() const { return m_installs; }
    // The version downloaded and ready to install: the number its signed
    // statement gives (empty when none).
    QString readyVersion() const { return m_readyVersion; }

    // Test seams: the executable's folder, and the install helper to start.
    void setApplicationDir(const QString &dir);
    void setInstallerProgram(const QString &program) { m_installerProgram = program; }

public Q_SLOTS:
    // The user confirmed the version shown: quit (quitRequested) and install it.
    void installUpdate();
    void onUpdateCheckerTimedOut();
    void onReadyToUpdate(const QString &version);
    // On the application's aboutToQuit: starts the install helper when the
    // user confirmed the ready version, and does nothing otherwise.
    void innerInstallUpdate();

Q_SIGNALS:
    // A new version is downloaded, verified and may be installed.
    void readyToUpdate();
    // A client without update key: a new version exists.
    void newVersionAvailable();
    // The user confirmed the ready version: the program should quit now.
    void quitRequested();
    // The install helper was started (emitted by innerInstallUpdate).
    void installStarted(const QString &program, const QStringList &arguments);

private:
    void onCheckEnded();
    void onNewVersionAvailable();

    int m_state = Idle;
    bool m_installs = false;
    QString m_readyVersion;
    QString m_confirmedVersion;
    QString m_target;
    QTimer m_timer;
    int m_interval = kDefaultInterval;
    UpdaterHttpClient *m_client = nullptr;
    QThread m_thread;
    QString m_applicationDir;
    QString m_installerProgram;
};
