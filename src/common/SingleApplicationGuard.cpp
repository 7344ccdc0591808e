#include "SingleApplicationGuard.h"
#include "SharedDefaults.h"
#include "common_logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kRaiseRequest = QByteArrayLiteral("raise\n");
constexpr int kLockAttempts = 3;
// A second start may come while the first holds the lock and has not yet
// listened: it tries for this long before it gives up asking.
constexpr int kConnectAttempts = 20;
constexpr int kConnectWaitMs = 100;

// A folder of this user that nobody else can write into (or, with
// ownerOnly, enter): no link, owned by the user.
bool isPrivateFolder(const QString &path, bool ownerOnly)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & (ownerOnly ? mode_t(S_IRWXG | S_IRWXO) : mode_t(S_IWGRP | S_IWOTH))) == 0;
}

// The session's runtime folder, when it is what it should be: the user's
// own, and nobody else's to enter.
QString runtimeFolder()
{
    const QString path = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return QString();
    return isPrivateFolder(path, true) ? QDir::cleanPath(path) : QString();
}

// A folder of the user's cache, one per host: a home may be shared between
// machines, and an instance on another machine is none of this one's.
QString cacheFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        return QString();
    QString host = QSysInfo::machineHostName();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]")), QStringLiteral("_"));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    host.truncate(24);
    const QString product = QDir(cache).filePath(SharedDefaults::kOrganisationDomain);
    const QString folder = product + QStringLiteral("/guard-") + host;
    if (!QDir().mkpath(cache))
        return QString();
    for (const QString &path : {product, folder}) {
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return QString();
    }
    // The cache and the product's folder may be entered by others, never
    // written; the guard's own folder is the user's alone.
    if (!isPrivateFolder(cache, false) || !isPrivateFolder(product, false))
        return QString();
    if (!isPrivateFolder(folder, true)) {
        struct stat info
        {
        };
        const QByteArray name = QFile::encodeName(folder);
        if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
            || ::chmod(name.constData(), 0700) != 0)
            return QString();
    }
    return folder;
}

// The connecting process runs as this user.
bool peerIsThisUser(qintptr descriptor)
{
    struct ucred credentials
    {
    };
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

} // namespace

SingleApplicationGuard::SingleApplicationGuard(const QString &key, QObject *parent)
    : QObject(parent)
{
    const QString folder = privateFolder();
    if (folder.isEmpty()) {
        qCWarning(lcCommon) << Q_FUNC_INFO
                            << "no private folder for the single-instance guard (XDG_RUNTIME_DIR and the "
                               "cache are not the user's own)";
        return;
    }
    // Short names: a socket's whole path must fit in 107 bytes.
    const QString name = QStringLiteral("quorvel-") + generateKeyHash(key, QStringLiteral("_guard")).left(16);
    m_lockPath = folder + QLatin1Char('/') + name + QStringLiteral(".lock");
    m_socketPath = folder + QLatin1Char('/') + name + QStringLiteral(".sock");
}

SingleApplicationGuard::~SingleApplicationGuard()
{
    release();
}

QString SingleApplicationGuard::privateFolder()
{
    const QString runtime = runtimeFolder();
    return runtime.isEmpty() ? cacheFolder() : runtime;
}

QString SingleApplicationGuard::generateKeyHash(const QString &key, const QString &salt)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(key.toUtf8());
    hash.addData(salt.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QString SingleApplicationGuard::scopedKey(const QString &key, const QString &settingsLocation)
{
    QString scoped = key;
    scoped += QStringLiteral("_%1").arg(static_cast<qulonglong>(::geteuid()));
    const QString location = QDir::cleanPath(QFileInfo(settingsLocation).absoluteFilePath());
    scoped += QLatin1Char('_') + generateKeyHash(location, QString()).left(16);
    return scoped;
}

int SingleApplicationGuard::takeLock()
{
    if (m_lockPath.isEmpty())
        return -1;
    const QByteArray path = QFile::encodeName(m_lockPath);
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            qCWarning(lcCommon) << Q_FUNC_INFO << "cannot open" << m_lockPath << ::strerror(errno);
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return 0;
            qCWarning(lcCommon) << Q_FUNC_INFO << "cannot lock" << m_lockPath << ::strerror(error);
            return -1;
        }
        // The instance before may have removed the file between our open and
        // our lock: only a lock on the file still at the path counts.
        struct stat held
        {
        };
        struct stat named
        {
        };
        if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            m_lockFd = fd;
            return 1;
        }
        ::close(fd);
    }
    return -1;
}

bool SingleApplicationGuard::tryToRun()
{
    if (m_lockFd >= 0)
        return true;
    switch (takeLock()) {
    case 1:
        listen();
        return true;
    case 0:
        askOwnerToShow();
        return false;
    default:
        break;
    }
    qCWarning(lcCommon) << Q_FUNC_INFO << "running without the single-instance guard";
    return true;
}

bool SingleApplicationGuard::isAnotherRunning()
{
    if (m_lockFd >= 0)
        return false;
    switch (takeLock()) {
    case 1:
        release();
        return false;
    case 0:
        askOwnerToShow();
        return true;
    default:
        return false;
    }
}

void SingleApplicationGuard::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lockFd < 0)
        return;
    // Removed while still locked: a start that opened the file before sees
    // it gone once it has the lock, and tries again.
    ::unlink(QFile::encodeName(m_socketPath).constData());
    ::unlink(QFile::encodeName(m_lockPath).constData());
    ::close(m_lockFd);
    m_lockFd = -1;
}

void SingleApplicationGuard::listen()
{
    // A socket a killed instance left: nobody listens on it (the lock says so).
    ::unlink(QFile::encodeName(m_socketPath).constData());
    m_server = new QLocalServer(this);
    if (!m_server->listen(m_socketPath)) {
        qCWarning(lcCommon) << Q_FUNC_INFO << "a second start cannot ask this one to show itself:"
                            << m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return;
    }
    ::chmod(QFile::encodeName(m_socketPath).constData(), 0600);
    connect(m_server, &QLocalServer::newConnection, this, &SingleApplicationGuard::readRequests);
}

void SingleApplicationGuard::readRequests()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            qCWarning(lcCommon) << Q_FUNC_INFO << "a connection of another user refused";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kRaiseRequest.size());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine() && socket->bytesAvailable() < kRaiseRequest.size())
                return;
            const bool asked = socket->read(kRaiseRequest.size()) == kRaiseRequest;
            socket->disconnectFromServer();
            if (asked)
                emit raiseAndShine();
        });
    }
}

void SingleApplicationGuard::askOwnerToShow() const
{
    if (m_socketPath.isEmpty())
        return;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(kConnectWaitMs)) {
            socket.write(kRaiseRequest);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            return;
        }
        QThread::msleep(kConnectWaitMs);
    }
    qCWarning(lcCommon) << Q_FUNC_INFO << "the running instance does not answer on" << m_socketPath;
}

#include "moc_SingleApplicationGuard.cpp"
