#include "SingleApplicationGuard.h"
#include "common_logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Holds the system semaphore for the lifetime of the object.
class SemaphoreLocker
{
public:
    explicit SemaphoreLocker(QSystemSemaphore &semaphore)
        : m_semaphore(semaphore)
        , m_acquired(semaphore.acquire())
    {
        if (!m_acquired)
            qCWarning(lcCommon) << Q_FUNC_INFO << semaphore.errorString();
    }
    ~SemaphoreLocker()
    {
        if (m_acquired)
            m_semaphore.release();
    }
    SemaphoreLocker(const SemaphoreLocker &) = delete;
    SemaphoreLocker &operator=(const SemaphoreLocker &) = delete;

private:
    QSystemSemaphore &m_semaphore;
    const bool m_acquired;
};

} // namespace

SingleApplicationGuard::SingleApplicationGuard(const QString &key, QObject *parent)
    : QObject(parent)
    , m_key(key)
    , m_ownerTag(QCryptographicHash::hash(key.toUtf8() + "_owner", QCryptographicHash::Sha1))
    , m_memLockKey(generateKeyHash(key, QStringLiteral("_memLockKey")))
    , m_sharedMemKey(generateKeyHash(key, QStringLiteral("_sharedMemKey")))
    , m_sharedMem(m_sharedMemKey)
    , m_memLock(m_memLockKey, 1, QSystemSemaphore::Open)
    , m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &SingleApplicationGuard::checkSharedMemory);

    {
        SemaphoreLocker lock(m_memLock);
        removeStaleLocked();
    }

    m_timer->start(kPollInterval);
}

SingleApplicationGuard::~SingleApplicationGuard()
{
    release();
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
#ifdef Q_OS_UNIX
    scoped += QStringLiteral("_%1").arg(static_cast<qulonglong>(::getuid()));
#endif
    const QString location = QDir::cleanPath(QFileInfo(settingsLocation).absoluteFilePath());
    scoped += QLatin1Char('_') + generateKeyHash(location, QString()).left(16);
    return scoped;
}

bool SingleApplicationGuard::tryToRun()
{
    if (!m_sharedMem.isAttached() && markOtherInstance())
        return false;

    QString errorText;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        QSharedMemory::SharedMemoryError error = QSharedMemory::NoError;
        {
            SemaphoreLocker lock(m_memLock);
            if (m_sharedMem.isAttached())
                return true;
            // Making the key file may have given the name the identity of a
            // segment a killed process left (the system hands out a freed
            // file identity again): that one goes first.
            removeStaleLocked();
            if (m_sharedMem.create(1 + kTagSize)) {
                // A freshly created segment starts at 0: nothing asked yet. The
                // tag is in place before the semaphore lets anyone else look.
                std::memcpy(static_cast<char *>(m_sharedMem.data()) + 1, m_ownerTag.constData(), kTagSize);
                return true;
            }
            error = m_sharedMem.error();
            errorText = m_sharedMem.errorString();
        }
        if (error != QSharedMemory::AlreadyExists)
            break;
        // Another process of ours created the segment in between.
        if (markOtherInstance())
            return false;
        // A live segment of another program holds the name: try once more,
        // in case it went in the meantime.
    }
    // Any other failure (no rights on a segment of that name, no shared
    // memory at all, another program's segment under the name) says nothing
    // about another instance: this one runs, without the guard.
    qCWarning(lcCommon) << Q_FUNC_INFO << "running without the single-instance guard:" << errorText;
    return true;
}

bool SingleApplicationGuard::isAnotherRunning()
{
    if (m_sharedMem.isAttached())
        return false;
    return markOtherInstance();
}

void SingleApplicationGuard::release()
{
    SemaphoreLocker lock(m_memLock);
    detachLocked();
}

void SingleApplicationGuard::checkSharedMemory()
{
    if (m_sharedMem.isAttached() && m_sharedMem.lock()) {
        auto *mark = static_cast<char *>(m_sharedMem.data());
        const bool asked = *mark != 0;
        *mark = 0;
        m_sharedMem.unlock();
        if (asked)
            emit raiseAndShine();
    }
    m_timer->start(kPollInterval);
}

bool SingleApplicationGuard::markOtherInstance()
{
    SemaphoreLocker lock(m_memLock);
    // Only a segment some process still holds can be a running instance.
    removeStaleLocked();
    if (!m_sharedMem.attach())
        return false;
    if (!holdsOwnTag()) {
        qCWarning(lcCommon) << Q_FUNC_INFO << "a segment of another program carries the guard's name";
        detachLocked();
        return false;
    }
    // Under the segment's own lock, so that the owner's poll never misses or
    // half-reads the mark.
    if (m_sharedMem.lock()) {
        *static_cast<char *>(m_sharedMem.data()) = 1;
        m_sharedMem.unlock();
    }
    detachLocked();
    return true;
}

bool SingleApplicationGuard::holdsOwnTag()
{
    return m_sharedMem.size() >= 1 + kTagSize
        && std::memcmp(static_cast<const char *>(m_sharedMem.constData()) + 1, m_ownerTag.constData(),
                       kTagSize)
        == 0;
}

void SingleApplicationGuard::removeStaleLocked()
{
    if (m_sharedMem.isAttached())
        return;
    // A segment whose owner was killed has no process attached any more:
    // attaching and detaching once removes it (and its key file), while the
    // segment of a running process stays.
    QSharedMemory stale(m_sharedMemKey);
    if (stale.attach())
        stale.detach();
    // The handle of a segment is made from its key file's identity, which
    // the removal may have changed: it is made again on the next use.
    m_sharedMem.setKey(QString());
    m_sharedMem.setKey(m_sharedMemKey);
}

void SingleApplicationGuard::detachLocked()
{
    if (m_sharedMem.isAttached())
        m_sharedMem.detach();
}

#include "moc_SingleApplicationGuard.cpp"
