#include "Updater.h"

#include "UpdatePaths.h"
#include "UpdaterHttpClient.h"
#include "updater_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

Updater::Updater(const QString &filesUrl, const QString &target, HashFunction hash, TextFunction text,
                 QObject *parent)
    : QObject(parent)
    , m_applicationDir(QCoreApplication::applicationDirPath())
    , m_installerProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel-update-installer"))
{
    m_timer.setSingleShot(false);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Updater::innerInstallUpdate, Qt::UniqueConnection);

    if (target != QLatin1String("no")) {
        m_client = new UpdaterHttpClient(filesUrl, target, std::move(hash), std::move(text));
        m_client->setApplicationDir(m_applicationDir);
        connect(&m_thread, &QThread::finished, m_client, &QObject::deleteLater);
        connect(&m_timer, &QTimer::timeout, this, &Updater::onUpdateCheckerTimedOut);
        connect(&m_timer, &QTimer::timeout, m_client, &UpdaterHttpClient::checkUpdates, Qt::QueuedConnection);
        connect(m_client, &UpdaterHttpClient::readyToUpdate, this, &Updater::onReadyToUpdate,
                Qt::QueuedConnection);
        connect(m_client, &UpdaterHttpClient::checkEnded, this, &Updater::onCheckEnded, Qt::QueuedConnection);
        m_client->moveToThread(&m_thread);
    }
    m_thread.start(QThread::InheritPriority);
}

Updater::~Updater()
{
    m_thread.quit();
    m_thread.wait();
}

void Updater::setApplicationDir(const QString &dir)
{
    m_applicationDir = dir;
    if (m_client) {
        UpdaterHttpClient *client = m_client;
        QMetaObject::invokeMethod(
            client, [client, dir] { client->setApplicationDir(dir); }, Qt::BlockingQueuedConnection);
    }
}

void Updater::start(bool immediately)
{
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
    return m_client ? m_timer.remainingTime() : 0;
}

void Updater::setUpdateTimeout(int ms)
{
    m_interval = ms;
    if (m_client)
        m_timer.start(m_interval);
}

void Updater::onUpdateCheckerTimedOut()
{
    if (!m_client)
        return;
    // A download that is already ready stays installable while a later check runs.
    if (!m_downloadReady)
        m_state = Checking;
    m_timer.start(m_interval);
}

void Updater::onReadyToUpdate()
{
    m_state = Ready;
    m_downloadReady = true;
    if (m_installRequested)
        quitEventLoop();
    else
        emit readyToUpdate();
}

void Updater::onCheckEnded()
{
    // Nothing new arrived: fall back to what was there before the check.
    m_state = m_downloadReady ? Ready : Idle;
    if (m_installRequested && m_downloadReady)
        quitEventLoop();
}

void Updater::installUpdate()
{
    m_installRequested = true;
    if (m_state != Checking)
        quitEventLoop();
}

void Updater::quitEventLoop()
{
    QCoreApplication::quit();
}

void Updater::innerInstallUpdate()
{
    if (m_state != Ready)
        return;
    const QStringList arguments {
        QStringLiteral("--pid"),      QString::number(QCoreApplication::applicationPid()),
        QStringLiteral("--source"),   UpdatePaths::tempFolder(m_applicationDir),
        QStringLiteral("--target"),   UpdatePaths::installationRoot(m_applicationDir),
        QStringLiteral("--log"),      UpdatePaths::installLogPath(m_applicationDir),
        QStringLiteral("--relaunch"), m_applicationDir + QStringLiteral("/quorvel"),
    };
    qCInfo(lcUpdater) << Q_FUNC_INFO << m_installerProgram << arguments;
    if (!QProcess::startDetached(m_installerProgram, arguments))
        qCCritical(lcUpdater) << Q_FUNC_INFO << "could not start the install helper" << m_installerProgram;
    emit installStarted(m_installerProgram, arguments);
}

#include "moc_Updater.cpp"
