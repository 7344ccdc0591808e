/*
 * Runs the update schedule on the caller's thread and keeps the network client on a second one.
 * Each timer tick re-arms the interval and queues a check to the client, whose queued answers move
 * the state between Idle, Checking and Ready. An install needs two steps in order: installUpdate()
 * records the ready version as confirmed and asks for the quit, then innerInstallUpdate(), run by
 * aboutToQuit, starts the helper. Without a client the schedule calls do nothing.
 */
#include "Updater.h"

#include "InstallLog.h"
#include "UpdatePaths.h"
#include "UpdateSignature.h"
#include "UpdaterHttpClient.h"
#include "updater_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QUrl>

Updater::Updater(const QString &filesUrl, const QString &target, QObject *parent)
    : Updater(filesUrl, target, UpdateSignature::builtInKey(), parent)
{
}

Updater::Updater(const QString &filesUrl, const QString &target, const QByteArray &signingKeyPem,
                 QObject *parent)
    : QObject(parent)
    , m_target(target)
    , m_applicationDir(QCoreApplication::applicationDirPath())
    , m_installerProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel-update-installer"))
{
    m_timer.setSingleShot(false);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Updater::innerInstallUpdate, Qt::UniqueConnection);

    const QUrl url(filesUrl);
    if (target == QLatin1String("no")) {
        // Updates are off.
    } else if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        qCWarning(lcUpdater) << "updates are off: the file service address is not https:" << filesUrl;
    } else {
        // Without a usable key the client is given an empty one, which makes it compare and
        // announce instead of download.
        m_installs = UpdateSignature(signingKeyPem).hasKey();
        if (!m_installs)
            qCInfo(lcUpdater) << "this build has no update key: new versions are only announced";
        // Created without a parent, since Qt refuses to move an object that has one to another
        // thread; the finished connection below deletes it instead.
        m_client = new UpdaterHttpClient(filesUrl, target, m_installs ? signingKeyPem : QByteArray());
        m_client->setApplicationDir(m_applicationDir);
        connect(&m_thread, &QThread::finished, m_client, &QObject::deleteLater);
        connect(&m_timer, &QTimer::timeout, this, &Updater::onUpdateCheckerTimedOut);
        // Queued, so the check runs in the client's thread and never blocks the one the timer
        // lives in.
        connect(&m_timer, &QTimer::timeout, m_client, &UpdaterHttpClient::checkUpdates, Qt::QueuedConnection);
        connect(m_client, &UpdaterHttpClient::readyToUpdate, this, &Updater::onReadyToUpdate,
                Qt::QueuedConnection);
        connect(m_client, &UpdaterHttpClient::newVersionAvailable, this, &Updater::onNewVersionAvailable,
                Qt::QueuedConnection);
        connect(m_client, &UpdaterHttpClient::checkEnded, this, &Updater::onCheckEnded, Qt::QueuedConnection);
        m_client->moveToThread(&m_thread);
    }
    m_thread.start(QThread::InheritPriority);
}

Updater::~Updater()
{
    // A QThread must not be destroyed while running, so the event loop is ended and waited for
    // before the members go.
    m_thread.quit();
    m_thread.wait();
}

void Updater::setApplicationDir(const QString &dir)
{
    m_applicationDir = dir;
    if (m_client) {
        UpdaterHttpClient *client = m_client;
        // Blocks until the client's thread has stored the folder, so a check started afterwards
        // sees the new one. Calling this from the client's own thread would deadlock.
        QMetaObject::invokeMethod(
            client, [client, dir] { client->setApplicationDir(dir); }, Qt::BlockingQueuedConnection);
    }
}

void Updater::start(bool immediately)
{
    // An interval of 0 fires on the next pass of the event loop; onUpdateCheckerTimedOut() then
    // puts the normal interval back, without which the repeating timer would fire without pause.
    if (m_client)
        m_timer.start(immediately ? 0 : m_interval);
}

void Updater::stop()
{
    if (m_client && m_timer.isActive())
        m_timer.stop();
}

int Updater::remainingTime() const
{
    // QTimer gives -1 while it is stopped; 0 here also stands for having no client.
    return m_client ? m_timer.remainingTime() : 0;
}

void Updater::setUpdateTimeout(int ms)
{
    m_interval = ms;
    // Restarts the countdown from the full new interval, and starts the timer even if stop() had
    // halted it.
    if (m_client)
        m_timer.start(m_interval);
}

void Updater::onUpdateCheckerTimedOut()
{
    if (!m_client)
        return;
    // A version that is ready stays installable while a later check runs;
    // the install step checks the downloads against that version again.
    if (m_readyVersion.isEmpty())
        m_state = Checking;
    m_timer.start(m_interval);
}

void Updater::onReadyToUpdate(const QString &version)
{
    m_state = Ready;
    m_readyVersion = version;
    // Confirmed already: the user saw this version (a newer one is shown again).
    if (!m_confirmedVersion.isEmpty() && m_confirmedVersion == version)
        return;
    emit readyToUpdate();
}

void Updater::onNewVersionAvailable()
{
    m_state = Idle;
    emit newVersionAvailable();
}

void Updater::onCheckEnded()
{
    // Nothing new arrived: a version downloaded before stays ready.
    m_state = m_readyVersion.isEmpty() ? Idle : Ready;
}

void Updater::installUpdate()
{
    // Only a downloaded version can be confirmed; a client without a key never gets past this.
    if (!m_client || !m_installs || m_state != Ready || m_readyVersion.isEmpty()) {
        qCInfo(lcUpdater) << Q_FUNC_INFO << "no update to install";
        return;
    }
    qCInfo(lcUpdater) << "the user confirmed version" << m_readyVersion;
    m_confirmedVersion = m_readyVersion;
    m_timer.stop();
    emit quitRequested();
}

void Updater::innerInstallUpdate()
{
    // Both versions must agree: if 41 was confirmed and 42 became ready before the quit, nothing
    // is installed, because the user has not agreed to 42.
    if (m_state != Ready || m_confirmedVersion.isEmpty() || m_confirmedVersion != m_readyVersion)
        return;
    // No check may write into the download folder while the helper reads
    // it: the updater's work ends here (the client goes with its thread).
    m_timer.stop();
    m_thread.quit();
    m_thread.wait();
    // The object is deleted as its thread finishes, so the pointer is cleared to turn later calls
    // such as start() or setApplicationDir() into no-ops.
    m_client = nullptr;
    const QStringList arguments {
        QStringLiteral("--pid"),      QString::number(QCoreApplication::applicationPid()),
        QStringLiteral("--app-dir"),  QDir::cleanPath(m_applicationDir),
        QStringLiteral("--version"),  m_confirmedVersion,
        QStringLiteral("--target"),   m_target,
        QStringLiteral("--relaunch"), QDir::cleanPath(m_applicationDir) + QStringLiteral("/quorvel"),
    };
    qCInfo(lcUpdater) << Q_FUNC_INFO << m_installerProgram << arguments;
    // The install log starts here: whoever waits for this client (the demo
    // script) knows from it that an install follows.
    InstallLog log(UpdatePaths::installLogPath(m_applicationDir), InstallLog::Mode::Truncate);
    log.add(QStringLiteral("the client quits to install version %1").arg(m_confirmedVersion));
    // Detached, because the helper has to outlive this process, whose id it gets in --pid.
    if (!QProcess::startDetached(m_installerProgram, arguments)) {
        qCCritical(lcUpdater) << Q_FUNC_INFO << "could not start the install helper" << m_installerProgram;
        log.add(QStringLiteral("could not start the install helper %1").arg(m_installerProgram));
    }
    emit installStarted(m_installerProgram, arguments);
}

#include "moc_Updater.cpp"
