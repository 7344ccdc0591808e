/*
 * Moves a signed-in session into the program that replaces this one by exec. passOnExec() writes
 * the values into a pipe and puts the number of its reading end in the environment;
 * takeFromEnvironment(), in the new program, reads that pipe to its end and rebuilds the object.
 * Both sides depend on the same field order, stream version and size limit, so a change to what is
 * written needs a new format number. An object that fails isValid() is neither sent nor returned
 * with its values.
 */
#include "SessionHandOver.h"

#include "shell_logging.h"

#include <QDataStream>
#include <QIODevice>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// What the pipe carries: a format number, then the values. Format 1 (of the
// versions before) has no stretch login; it is still taken.
constexpr quint8 kFormat = 2;
constexpr quint8 kFormatWithoutStretch = 1;
// A hand-over is a few hundred bytes; a pipe's buffer takes it whole
// without a reader, and anything longer is not ours.
constexpr int kLargest = 4096;

void overwrite(QByteArray &bytes)
{
    // data() gives the array a buffer of its own when the bytes are shared, so only an unshared
    // array has its real bytes zeroed; volatile keeps the writes from being optimised away.
    volatile char *data = bytes.data();
    for (int index = 0; index < bytes.size(); ++index)
        data[index] = 0;
    bytes.clear();
}

} // namespace

const char SessionHandOver::kVariable[] = "QUORVEL_SESSION_HANDOVER_FD";

SessionHandOver::SessionHandOver(QString server, int userId, QByteArray passwordHash1, QString stretchLogin)
    : m_server(std::move(server))
    , m_userId(userId)
    , m_passwordHash1(std::move(passwordHash1))
    , m_stretchLogin(std::move(stretchLogin))
{
    // The hash is this object's own copy, wiped with it.
    m_passwordHash1.detach();
}

SessionHandOver::SessionHandOver(SessionHandOver &&other) noexcept
    : m_server(std::move(other.m_server))
    , m_userId(std::exchange(other.m_userId, 0))
    , m_passwordHash1(std::move(other.m_passwordHash1))
    , m_stretchLogin(std::move(other.m_stretchLogin))
{
}

SessionHandOver &SessionHandOver::operator=(SessionHandOver &&other) noexcept
{
    if (this != &other) {
        // Wiped first, so the old hash is zeroed here instead of passing to the other object if
        // the move swaps the buffers.
        wipe();
        m_server = std::move(other.m_server);
        m_userId = std::exchange(other.m_userId, 0);
        m_passwordHash1 = std::move(other.m_passwordHash1);
        m_stretchLogin = std::move(other.m_stretchLogin);
    }
    return *this;
}

SessionHandOver::~SessionHandOver()
{
    wipe();
}

void SessionHandOver::wipe()
{
    overwrite(m_passwordHash1);
    m_server.clear();
    m_stretchLogin.clear();
    m_userId = 0;
}

bool SessionHandOver::passOnExec() const
{
    if (!isValid())
        return false;
    QByteArray payload;
    {
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_15);
        stream << kFormat << m_server << qint32(m_userId) << m_passwordHash1 << m_stretchLogin;
    }
    int ends[2];
    if (payload.size() > kLargest || ::pipe2(ends, O_CLOEXEC) != 0) {
        overwrite(payload);
        return false;
    }
    // Kept because overwrite() empties the payload before the count written is compared.
    const ssize_t size = payload.size();
    const ssize_t written = ::write(ends[1], payload.constData(), size_t(size));
    overwrite(payload);
    ::close(ends[1]);
    // The reading end alone survives the exec.
    if (written != size || ::fcntl(ends[0], F_SETFD, 0) != 0
        || ::setenv(kVariable, QByteArray::number(ends[0]).constData(), 1) != 0) {
        ::close(ends[0]);
        return false;
    }
    return true;
}

SessionHandOver SessionHandOver::takeFromEnvironment()
{
    const QByteArray named = qgetenv(kVariable);
    if (named.isNull())
        return {};
    ::unsetenv(kVariable);
    bool ok = false;
    const int fd = named.toInt(&ok);
    // Descriptors 0 to 2 are the standard streams and must not be closed here.
    if (!ok || fd < 3)
        return {};
    // Whatever comes of it, the descriptor is ours no more after this.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        qCWarning(lcMainWindow) << "the session handed over is not in a pipe: not taken";
        return {};
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // One byte over the limit tells a full hand-over from an oversized one: 4096 bytes leave room
    // for one more read, which returns 0 and ends the loop, while 4097 fill the buffer and are
    // refused.
    QByteArray payload(kLargest + 1, '\0');
    int filled = 0;
    for (;;) {
        const ssize_t got = ::read(fd, payload.data() + filled, size_t(payload.size() - filled));
        if (got > 0 && (filled += int(got)) < payload.size())
            continue;
        if (got < 0 && errno == EINTR)
            continue;
        // The end (0), nothing more without waiting, or more than ours can be.
        if (got != 0 || filled > kLargest) {
            qCWarning(lcMainWindow) << "the session handed over was not read whole: not taken";
            overwrite(payload);
            return {};
        }
        break;
    }
    payload.truncate(filled);
    quint8 format = 0;
    QString server;
    qint32 userId = 0;
    QByteArray hash;
    QString stretchLogin;
    {
        QDataStream stream(payload);
        stream.setVersion(QDataStream::Qt_5_15);
        stream >> format >> server >> userId >> hash;
        if (format == kFormat)
            stream >> stretchLogin;
        // Leftover bytes count as a failure too; format 0 is not a known one, so the server stays
        // empty below and isValid() refuses the result.
        if (stream.status() != QDataStream::Ok || !stream.atEnd())
            format = 0;
    }
    overwrite(payload);
    const bool known = format == kFormat || format == kFormatWithoutStretch;
    SessionHandOver handOver(known ? server : QString(), userId, hash, stretchLogin);
    // The constructor detached its copy, so zeroing this one leaves the hash in handOver whole.
    overwrite(hash);
    if (!handOver.isValid()) {
        qCWarning(lcMainWindow) << "the session handed over cannot be read: not taken";
        handOver.wipe();
    }
    return handOver;
}
