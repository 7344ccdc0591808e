/*
 * Paints a push button by hand and runs its press wave on two animations. A left press records the
 * point and starts the spread, which drives the wave's radius; the release starts the fade, which
 * drives its opacity and at its end clears both. The animations and the hover events only change
 * members and ask for a repaint, and paintEvent() builds the picture from them in layers: box,
 * hover overlay, wave, text. Corner pieces are kept between paints, keyed by colour pair.
 */
#include "RippleButton.h"

#include "AnchorCentre.h"
#include "Palette.h"
#include "TextScale.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>

namespace {

// The kit's overlays on a button of dark text (qml/Utils/MainItem.qml).
constexpr qreal kHoverOverlay = 0.08;
constexpr qreal kPressedOverlay = 0.32;
constexpr qreal kMinimumWave = 24;
constexpr int kWaveMs = 200;

} // namespace

RippleButton::RippleButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_spread(new QVariantAnimation(this))
    , m_fade(new QVariantAnimation(this))
{
    setText(text);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_spread->setDuration(kWaveMs);
    m_spread->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_spread, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_waveRadius = value.toReal();
        update();
    });
    m_fade->setDuration(kWaveMs);
    // The fade starts from the opacity a press sets, so the wave does not jump when it begins to
    // fade.
    m_fade->setStartValue(kPressedOverlay);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_waveOpacity = value.toReal();
        update();
    });
    // With the radius at 0 as well, paintEvent() skips the layer and waveRadius() reports no wave.
    // The spread has the same duration and began earlier, at the press, so it is not left running
    // to set the radius again.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        m_waveOpacity = 0;
        m_waveRadius = 0;
        update();
    });
}

void RippleButton::setColours(const QString &main, const QString &text, const QString &border)
{
    m_main = main;
    m_text = text;
    m_border = border;
    update();
}

void RippleButton::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void RippleButton::setTextPixelSize(int pixels)
{
    QuorvelCommon::TextScale::setPixelSize(this, pixels);
}

QSize RippleButton::sizeHint() const
{
    return QSize(qCeil(fontMetrics().horizontalAdvance(text())) + 32, 36);
}

void RippleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // At most half the shorter side, as two corners must fit along each edge: a radius of 30 on a
    // button 100 by 36 becomes 18. Whole pixels let the corner pieces meet the straight parts
    // without a gap.
    const int radius = qFloor(qMin(qMin(width(), height()) * 0.5, m_radius));
    const auto colour = [](const QString &role) { return QuorvelCommon::Palette::colour(role); };
    paintRoundedBox(painter, rect(), radius, 1, colour(m_border),
                    colour(isEnabled() ? m_main : QStringLiteral("disabled")));
    if (m_hovered) {
        painter.setOpacity(kHoverOverlay);
        paintRoundedBox(painter, rect(), radius, 0, QColor(), colour(m_text));
        painter.setOpacity(1);
    }
    if (m_waveOpacity > 0 && m_waveRadius > 0) {
        // Painted on a layer of its own, clipped to the rounded box.
        QImage layer(size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before the wave is drawn.
        layer.fill(Qt::transparent);
        QPainter wave(&layer);
        wave.setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        wave.setClipPath(rounded);
        wave.setOpacity(m_waveOpacity);
        wave.setPen(Qt::NoPen);
        wave.setBrush(colour(m_text));
        wave.drawEllipse(m_waveCentre, m_waveRadius, m_waveRadius);
        wave.end();
        painter.drawImage(0, 0, layer);
    }
    painter.setPen(colour(m_text));
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal textHeight = qCeil(metrics.height());
    painter.drawText(QPointF(anchorCentre(width()) - anchorCentre(textWidth),
                             anchorCentre(height()) - anchorCentre(textHeight) + metrics.ascent()),
                     text());
}

void RippleButton::paintRoundedBox(QPainter &painter, const QRect &box, int radius, int borderWidth,
                                   const QColor &border, const QColor &fill)
{
    // Straight parts filled to whole pixels; each corner is a quarter of a
    // circle drawn once, with the fill put over the border's disc (as Qt
    // Quick's software renderer draws a rounded rectangle).
    QPixmap &corner = m_corners[qMakePair(border.rgba(), fill.rgba())];
    // A colour pair not seen before comes as a null pixmap of width 0, and one drawn for another
    // radius has another width; both are drawn afresh. At radius 0 the widths match and there is
    // no corner to draw.
    if (corner.width() != 2 * radius) {
        corner = QPixmap(2 * radius, 2 * radius);
        corner.fill(Qt::transparent);
        QPainter disc(&corner);
        disc.setRenderHint(QPainter::Antialiasing);
        // The fill replaces the border's colour under it instead of blending with it, so a
        // translucent fill shows no border through.
        disc.setCompositionMode(QPainter::CompositionMode_Source);
        disc.setPen(Qt::NoPen);
        if (borderWidth > 0) {
            disc.setBrush(border);
            disc.drawRoundedRect(QRectF(0, 0, 2 * radius, 2 * radius), radius, radius);
        }
        if (radius > borderWidth) {
            disc.setBrush(fill);
            disc.drawRoundedRect(
                QRectF(0, 0, 2 * radius, 2 * radius)
                    .marginsRemoved(QMarginsF(borderWidth, borderWidth, borderWidth, borderWidth)),
                radius, radius);
        }
    }
    const int x = box.x();
    const int y = box.y();
    const int w = box.width();
    const int h = box.height();
    if (borderWidth > 0) {
        painter.fillRect(QRect(x + radius, y, w - 2 * radius, borderWidth), border);
        painter.fillRect(QRect(x + radius, y + h - borderWidth, w - 2 * radius, borderWidth), border);
        painter.fillRect(QRect(x, y + radius, borderWidth, h - 2 * radius), border);
        painter.fillRect(QRect(x + w - borderWidth, y + radius, borderWidth, h - 2 * radius), border);
    }
    // The three bands touch but do not overlap, else the hover overlay, painted at low opacity,
    // would come out darker where they met. For a box 100 by 36 with radius 8 and border 1 they
    // cover rows 1 to 7, 28 to 34 and 8 to 27.
    painter.fillRect(QRect(x + radius, y + borderWidth, w - 2 * radius, radius - borderWidth), fill);
    painter.fillRect(QRect(x + radius, y + h - radius, w - 2 * radius, radius - borderWidth), fill);
    painter.fillRect(QRect(x + borderWidth, y + radius, w - 2 * borderWidth, h - 2 * radius), fill);
    painter.drawPixmap(QRect(x, y, radius, radius), corner, QRect(0, 0, radius, radius));
    painter.drawPixmap(QRect(x + w - radius, y, radius, radius), corner, QRect(radius, 0, radius, radius));
    painter.drawPixmap(QRect(x, y + h - radius, radius, radius), corner, QRect(0, radius, radius, radius));
    painter.drawPixmap(QRect(x + w - radius, y + h - radius, radius, radius), corner,
                       QRect(radius, radius, radius, radius));
}

void RippleButton::enterEvent(QEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void RippleButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void RippleButton::mousePressEvent(QMouseEvent *event)
{
    QAbstractButton::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // A fade still running from the last press would lower the new opacity and at its end clear
    // the new wave.
    m_fade->stop();
    m_waveCentre = event->localPos();
    m_waveOpacity = kPressedOverlay;
    m_spread->stop();
    m_spread->setStartValue(kMinimumWave);
    m_spread->setEndValue(qreal(qMax(width(), height())));
    m_spread->start();
}

void RippleButton::mouseReleaseEvent(QMouseEvent *event)
{
    QAbstractButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        fadeWave();
}

void RippleButton::fadeWave()
{
    // A release with no wave to fade changes nothing.
    if (m_waveOpacity <= 0)
        return;
    // start() has no effect on a running animation, so it is stopped first to begin again from the
    // full opacity.
    m_fade->stop();
    m_fade->start();
}

#include "moc_RippleButton.cpp"
