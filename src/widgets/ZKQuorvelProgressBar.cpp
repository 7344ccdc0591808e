/*
 * Paints a figure of three joined parts and covers a share of its length in a second colour. As a
 * display it shows the value setProgress() was given; as an indicator a timer raises that value
 * and swaps the colours after each full round. The figure is laid out afresh from the widget's
 * size on each paint.
 */
#include "ZKQuorvelProgressBar.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <utility>

namespace {

struct Figure
{
    QPointF center;
    double radius = 0;
    double tail = 0;
};

// One axis of the figure's square inside an area from `start` of `length`:
// at the far end, centred, or at the near end, inset by half the pen.
QPair<double, double> span(int start, int length, int side, bool atEnd, bool centred, int penWidth)
{
    const int half = penWidth / 2;
    if (atEnd)
        return {double(start + length - side), double(start + length - half)};
    if (centred) {
        // With start 0, length 100, side 40 and a pen of 2, the centre is 50 and the span runs
        // from 31 to 69.
        const int center = start + length / 2;
        return {center - side / 2.0 + half, center + side / 2.0 - half};
    }
    const double nearEdge = start + half;
    return {nearEdge, nearEdge + side - penWidth};
}

// The figure's square, placed in `area` by the alignment.
Figure figureIn(const QRect &area, Qt::Alignment alignment, int penWidth)
{
    const int side = qMin(area.width(), area.height());
    const auto [left, right] = span(area.left(), area.width(), side, alignment & Qt::AlignRight,
                                    alignment & Qt::AlignHCenter, penWidth);
    const auto [top, bottom] = span(area.top(), area.height(), side, alignment & Qt::AlignBottom,
                                    alignment & Qt::AlignVCenter, penWidth);

    const double d = right - left;
    Figure figure;
    // The ring's diameter and the tail together make d: for 32 the tail is 6 and the radius 13,
    // and 26 + 6 = 32. Raising the centre by half the tail keeps the whole figure centred in
    // height.
    figure.tail = d * 3 / 16;
    figure.radius = d / 2 - figure.tail / 2;
    figure.center = QPointF(left + d / 2, top + (bottom - top) / 2 - figure.tail / 2);
    return figure;
}

double partFraction(double done, double before, double length)
{
    // Callers pass done above before, so a part of no length returns 1 and is never divided by.
    // With done 30, before 20 and length 40 the result is 0.25.
    return done >= before + length ? 1.0 : (done - before) / length;
}

} // namespace

ZKQuorvelProgressBar::ZKQuorvelProgressBar(QWidget *parent, bool isProgress)
    : QWidget(parent)
    , m_isProgress(isProgress)
{
    if (!m_isProgress) {
        m_blinkTimer = new QTimer(this);
        m_blinkTimer->setInterval(kBlinkInterval);
        connect(m_blinkTimer, &QTimer::timeout, this, &ZKQuorvelProgressBar::onBlinkTimerTimeout);
    }
}

void ZKQuorvelProgressBar::setProgress(int progress)
{
    if (progress < 0 || progress > 100)
        return;
    m_progress = progress;
    update();
    // The constructor leaves the timer stopped, so an indicator starts to move with the first
    // valid value. A null timer means a plain display.
    if (m_blinkTimer && !m_blinkTimer->isActive())
        m_blinkTimer->start();
}

int ZKQuorvelProgressBar::progress() const
{
    return m_progress;
}

void ZKQuorvelProgressBar::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QColor ZKQuorvelProgressBar::colorProgress() const
{
    return m_colorProgress;
}

void ZKQuorvelProgressBar::setColorProgress(const QColor &color)
{
    if (color == m_colorProgress)
        return;
    m_colorProgress = color;
    Q_EMIT colorProgressChanged();
}

QColor ZKQuorvelProgressBar::colorContour() const
{
    return m_colorContour;
}

void ZKQuorvelProgressBar::setColorContour(const QColor &color)
{
    if (color == m_colorContour)
        return;
    m_colorContour = color;
    Q_EMIT colorContourChanged();
}

QPainterPath ZKQuorvelProgressBar::firstPartPath(const QPointF &center, double radius, double fraction)
{
    // From the leftmost point clockwise over the top to the bottom, where the second part begins;
    // a fraction of 0.5 stops at the upper right.
    QPainterPath path(QPointF(center.x() - radius, center.y()));
    path.arcTo(QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius), 180,
               -270 * fraction);
    return path;
}

QPainterPath ZKQuorvelProgressBar::secondPartPath(const QPointF &center, double radius, double tail,
                                                  double fraction)
{
    QPainterPath path(QPointF(center.x(), center.y() + radius));
    path.lineTo(center.x(), center.y() + radius + tail * fraction);
    return path;
}

QPainterPath ZKQuorvelProgressBar::thirdPartPath(const QPointF &center, double radius, double tail,
                                                 double fraction)
{
    const QPointF p0(center.x(), center.y() + radius + tail);
    const QPointF p1(center.x() - radius, center.y() + radius);
    const QPointF p2(center.x() - radius, center.y());
    const double f = fraction;
    // Cuts the curve at f without changing its shape: at 1 the control is p1 and the end p2, the
    // point where the ring starts.
    const QPointF control = (1 - f) * p0 + f * p1;
    const QPointF end = (1 - f) * (1 - f) * p0 + 2 * f * (1 - f) * p1 + f * f * p2;
    QPainterPath path(p0);
    path.quadTo(control, end);
    return path;
}

void ZKQuorvelProgressBar::onBlinkTimerTimeout()
{
    // Nobody sees an indicator inside a hidden window or hidden by its
    // owner: its steps wait for the next show instead of waking the
    // program twenty times a second.
    if (!isVisible() && (parentWidget() || testAttribute(Qt::WA_WState_ExplicitShowHide))) {
        m_blinkTimer->stop();
        m_resumeOnShow = true;
        return;
    }
    // From 0, ten ticks reach 100 and the eleventh starts the next round, so the full figure stays
    // for one interval.
    if (m_progress < 100) {
        setProgress(m_progress + 10);
        return;
    }
    // The full figure now counts as the contour, and the next round fills over it in the other
    // colour.
    std::swap(m_colorProgress, m_colorContour);
    m_progress = 0;
    update();
    if (m_blinkTimer && !m_blinkTimer->isActive())
        m_blinkTimer->start();
}

void ZKQuorvelProgressBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Set only by a tick that found the widget hidden, so an indicator not yet started stays still
    // when shown.
    if (m_resumeOnShow) {
        m_resumeOnShow = false;
        m_blinkTimer->start();
    }
}

void ZKQuorvelProgressBar::paintEvent(QPaintEvent *)
{
    // Always the whole widget: a partial expose must not move the figure.
    const Figure figure = figureIn(rect(), m_alignment, kPenWidth);
    const QPointF &c = figure.center;
    const double r = figure.radius;
    const double s = figure.tail;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);

    QPainterPath contour;
    contour.addPath(firstPartPath(c, r, 1));
    const double l1 = contour.length();
    contour.addPath(secondPartPath(c, r, s, 1));
    const double l2 = contour.length() - l1;
    contour.addPath(thirdPartPath(c, r, s, 1));
    const double l3 = contour.length() - l1 - l2;
    painter.setPen(QPen(m_colorContour, kPenWidth));
    painter.drawPath(contour);

    // With parts of 60, 10 and 30 at 65 percent, done is 65: the first part is whole, the second
    // half drawn and the third left out.
    const double done = (l1 + l2 + l3) * m_progress / 100;
    QPainterPath filled;
    if (done > 0)
        filled.addPath(firstPartPath(c, r, partFraction(done, 0, l1)));
    if (done > l1)
        filled.addPath(secondPartPath(c, r, s, partFraction(done, l1, l2)));
    if (done > l1 + l2)
        filled.addPath(thirdPartPath(c, r, s, partFraction(done, l1 + l2, l3)));
    painter.setPen(QPen(m_colorProgress, kPenWidth));
    painter.drawPath(filled);
}

#include "moc_ZKQuorvelProgressBar.cpp"
