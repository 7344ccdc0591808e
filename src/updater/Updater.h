#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <functional>

class UpdaterHttpClient;

// Schedule, state and install step of the self-update. The network and file
// work runs in UpdaterHttpClient on the updater's own thread; when the program
// quits with an update ready, the install helper replaces the files after this
// process has ended and starts the program again.
class Updater : public QObject
{
    Q_OBJECT

public:
    enum State { Idle = 0, Checking = 1, Ready = 2 };

    static constexpr int kDefaultInterval = 7200000;

    using HashFunction = std::function<QByteArray(const QByteArray &)>;
    using TextFunction = std::function<QString(const QByteArray &)>;

    Updater(const QString &filesUrl, const QString &target, HashFunction hash, TextFunction text,
            QObject *parent = nullptr);
    ~Updater() override;

    void start(bool immediately);
    void stop();
    int remainingTime() const;
    void setUpdateTimeout(int ms);
    int updateTimeout() const { return m_interval; }

    int state() const { return m_state; }
    bool hasClient() const { return m_client != nullptr; }

    // Test seams: the executable's folder, and the install helper to start.
    void setApplicationDir(const QString &dir);
    void setInstallerProgram(const QString &program) { m_installerProgram = program; }

public Q_SLOTS:
    void installUpdate();
    void onUpdateCheckerTimedOut();
    void onReadyToUpdate();
    void innerInstallUpdate();

Q_SIGNALS:
    void readyToUpdate();
    // The install helper was started (emitted by innerInstallUpdate).
    void installStarted(const QString &program, const QStringList &arguments);

private:
    void onCheckEnded();
    void quitEventLoop();

    int m_state = Idle;
    bool m_installRequested = false;
    bool m_downloadReady = false;
    QTimer m_timer;
    int m_interval = kDefaultInterval;
    UpdaterHttpClient *m_client = nullptr;
    QThread m_thread;
    QString m_applicationDir;
    QString m_installerProgram;
};
