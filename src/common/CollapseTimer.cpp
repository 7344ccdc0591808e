/*
 * Restarts one single-shot timer on input seen at two levels: the application's Qt events and the
 * raw xcb events that come before them. Both filters end in toggle(), so a key press that passes
 * both just starts the same timeout twice.
 */
#include "CollapseTimer.h"
#include "InactivityEnvironment.h"
#include "InactivityTimer.h"
#include "inactivity_logging.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// An X event's first byte is its type (the high bit says it was sent by a
// client); a key press is 2.
constexpr quint8 kXcbKeyPress = 2;
constexpr quint8 kXcbSentEvent = 0x80;

} // namespace

CollapseTimer::CollapseTimer(int timeout, InactivityEnvironment *environment)
    : m_timer((environment ? environment : InactivityEnvironment::system())->createTimer(this))
    , m_timeout(timeout)
{
    m_timer->setSingleShot(true);
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    connect(m_timer, &InactivityTimer::timeout, this, &CollapseTimer::triggered);
    m_timer->start(m_timeout);
}

CollapseTimer::~CollapseTimer()
{
    // The application object may already be gone at this point.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    qCInfo(lcInactivityTimer) << Q_FUNC_INFO;
}

bool CollapseTimer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::Wheel)
        toggle();
    return QObject::eventFilter(watched, event);
}

// Masking out 0x80 makes a key press sent by a client, 0x82, count as 2 too.
bool CollapseTimer::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    Q_UNUSED(result)
    if (message && eventType == "xcb_generic_event_t"
        && (*static_cast<const quint8 *>(message) & ~kXcbSentEvent) == kXcbKeyPress)
        toggle();
    // The event is not claimed, so Qt goes on to handle it.
    return false;
}

void CollapseTimer::toggle()
{
    // This also runs after stop(), so the next key press or wheel event arms the timer again.
    m_timer->start(m_timeout);
}

void CollapseTimer::stop()
{
    m_timer->stop();
}

#include "moc_CollapseTimer.cpp"
