/*
 * Carries SIGTERM from the handler to the event loop through a socket pair kept in file-level
 * state. The constructor makes the pair before it installs the handler, then a notifier on the
 * read end calls readRequest(), which emits requested(). A non-null m_notifier marks the object
 * that owns the pair and the handler, so the destructor undoes the set-up for that object alone.
 */
#include "TerminationRequest.h"
#include "common_logging.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is read by the event loop, [1] written by the handler.
int g_pair[2] = {-1, -1};

void onTermination(int)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    // Nothing else is safe in a handler; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(g_pair[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationRequest::TerminationRequest(QObject *parent)
    : QObject(parent)
{
    if (g_pair[0] >= 0) {
        qCWarning(lcCommon) << Q_FUNC_INFO << "a handler of SIGTERM is already in place";
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) != 0) {
        qCWarning(lcCommon) << Q_FUNC_INFO << "no socket pair:" << ::strerror(errno);
        g_pair[0] = g_pair[1] = -1;
        return;
    }
    struct sigaction action
    {
    };
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0) {
        qCWarning(lcCommon) << Q_FUNC_INFO << "SIGTERM not handled:" << ::strerror(errno);
        ::close(g_pair[0]);
        ::close(g_pair[1]);
        g_pair[0] = g_pair[1] = -1;
        return;
    }
    // A signal that came before this point left its byte in the pair, so the notifier still fires
    // for it.
    m_notifier = new QSocketNotifier(g_pair[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationRequest::readRequest);
}

TerminationRequest::~TerminationRequest()
{
    if (!m_notifier)
        return;
    struct sigaction action
    {
    };
    // The default action returns before the descriptors close, so a late signal cannot write to a
    // closed or reused number.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair[0] = g_pair[1] = -1;
}

void TerminationRequest::readRequest()
{
    char bytes[16];
    // Signals that pile up before the loop runs end in one requested(); the non-blocking read
    // fails once the pair is empty, which ends the loop.
    while (::read(g_pair[0], bytes, sizeof bytes) > 0) { }
    qCInfo(lcCommon) << "SIGTERM: quitting";
    emit requested();
}

#include "moc_TerminationRequest.cpp"
