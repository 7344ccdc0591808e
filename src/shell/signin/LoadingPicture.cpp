/*
 * Turns a bundled picture in fixed steps: each timer tick advances the angle and asks for a
 * repaint. The timer runs only while running is switched on and the widget can be seen. Switching,
 * showing, hiding and a change of the window's state all go through updateStepper, the one place
 * that starts or stops it.
 */
#include "LoadingPicture.h"

#include "BundledPicture.h"
#include "Palette.h"

#include <QEvent>
#include <QMatrix4x4>
#include <QPainter>
#include <QTimer>

namespace {

const QString kPicture = QStringLiteral(":/style/newStyle/pics/svg/loading2.svg");
// Ten steps of 36 degrees make a full turn, which takes 1.2 seconds.
constexpr int kStepMs = 120;
constexpr int kStepDegrees = 36;

} // namespace

LoadingPicture::LoadingPicture(QWidget *parent)
    : QWidget(parent)
    , m_picture(BundledPicture::read(kPicture, "svg", kSize))
    , m_stepper(new QTimer(this))
{
    setObjectName(QStringLiteral("loadingAnimation"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kSize, kSize);
    m_stepper->setInterval(kStepMs);
    // After 324 degrees the angle wraps to 0, which paintEvent draws directly without a transform.
    connect(m_stepper, &QTimer::timeout, this, [this] { setAngle((m_angle + kStepDegrees) % 360); });
}

void LoadingPicture::setRunning(bool running)
{
    m_running = running;
    updateStepper();
}

bool LoadingPicture::isTurning() const
{
    return m_stepper->isActive();
}

void LoadingPicture::setAngle(int angle)
{
    if (angle == m_angle)
        return;
    m_angle = angle;
    update();
}

void LoadingPicture::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    // Fitted into the square, keeping its proportions.
    QSizeF fitted = m_picture.size();
    fitted.scale(width(), height(), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_angle == 0) {
        painter.drawImage(target, m_picture);
        return;
    }
    // Turned about its centre, drawn as Qt Quick's software renderer draws
    // its scene, so that the smoothed edges come out the same pixels: on the
    // paper in the page's coordinates without a clip, the transform
    // computed in single precision.
    const QPoint origin = pos();
    // The page reaches from the parent's origin to the widget's far corner. For a widget at (30,
    // 20) the picture lands at (30, 20) in it, and just that part is copied to the widget at the
    // end.
    QImage page(origin.x() + width(), origin.y() + height(), QImage::Format_RGB32);
    page.fill(QuorvelCommon::Palette::colour(QStringLiteral("paper")));
    QPainter turned(&page);
    turned.setRenderHint(QPainter::SmoothPixmapTransform);
    QMatrix4x4 place;
    place.translate(origin.x(), origin.y());
    // Applied from the last line up: the centre moves to the origin, the picture turns there, then
    // moves back.
    QMatrix4x4 turn;
    turn.translate(width() / 2.0f, height() / 2.0f);
    turn.rotate(m_angle, 0, 0, 1);
    turn.translate(-width() / 2.0f, -height() / 2.0f);
    turned.setTransform((place * turn).toTransform());
    turned.drawImage(target, m_picture);
    turned.end();
    painter.drawImage(0, 0, page, origin.x(), origin.y(), width(), height());
}

void LoadingPicture::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *topLevel = window();
    // The widget may have been moved to another window since it was last shown, so the filter
    // moves along.
    if (topLevel != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = topLevel;
        // The state change goes to the window and not to its children, so a filter is needed to
        // notice minimising.
        if (m_watchedWindow && m_watchedWindow != this)
            m_watchedWindow->installEventFilter(this);
    }
    updateStepper();
}

void LoadingPicture::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateStepper();
}

bool LoadingPicture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        updateStepper();
    return QWidget::eventFilter(watched, event);
}

void LoadingPicture::updateStepper()
{
    // A hidden or minimised window has nothing to show.
    const bool shown = isVisible() && !(window()->windowState() & Qt::WindowMinimized);
    if (m_running && shown) {
        // Starting an active timer would begin its interval anew and delay the next step.
        if (!m_stepper->isActive())
            m_stepper->start();
    } else {
        m_stepper->stop();
    }
}

#include "moc_LoadingPicture.cpp"
