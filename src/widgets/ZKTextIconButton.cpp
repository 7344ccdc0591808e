/*
 * Paints a tinted icon with a text beside it and emits clicked() on a left release or a call of
 * click(). The enter and leave handlers keep the hover state in a dynamic property, which
 * paintEvent reads to pick the tint. Key events and new signal connections go through the
 * clickable helpers first.
 */
#include "ZKTextIconButton.h"

#include "Functions.h"
#include "Palette.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

ZKTextIconButton::ZKTextIconButton(const QString &text, const QString &iconPath, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_iconPath(iconPath)
{
    setMouseTracking(true);
    initClickable(this);
}

bool ZKTextIconButton::isClickable() const
{
    // No flag is kept: the answer follows the live connections, so it is false again once the last
    // listener is gone.
    return isSignalConnected(QMetaMethod::fromSignal(&ZKTextIconButton::clicked));
}

void ZKTextIconButton::click()
{
    Q_EMIT clicked();
}

QString ZKTextIconButton::shownText() const
{
    return m_text;
}

void ZKTextIconButton::connectNotify(const QMetaMethod &signal)
{
    clickableConnected(this, signal, {QMetaMethod::fromSignal(&ZKTextIconButton::clicked)});
    QWidget::connectNotify(signal);
}

void ZKTextIconButton::keyPressEvent(QKeyEvent *event)
{
    if (!clickableKey(event))
        QWidget::keyPressEvent(event);
}

QColor ZKTextIconButton::normalColor() const
{
    return m_normalColor;
}

void ZKTextIconButton::setNormalColor(const QColor &color)
{
    m_normalColor = color;
}

QColor ZKTextIconButton::activateColor() const
{
    return m_activateColor;
}

void ZKTextIconButton::setActivateColor(const QColor &color)
{
    m_activateColor = color;
}

QSize ZKTextIconButton::sizeHint() const
{
    // The icon is as tall as the text's line; large text makes both taller.
    const QMargins margins = contentsMargins();
    // The 4 is the 2 px above and below the icon: a 30 px line without margins gives 34, and
    // paintEvent takes the 4 off again for a 30 px icon.
    const int height = qMax(kLeastHeight, fontMetrics().height() + 4 + margins.top() + margins.bottom());
    return QSize(28, height);
}

QSize ZKTextIconButton::minimumSizeHint() const
{
    return sizeHint();
}

void ZKTextIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // A QWidget subclass with its own paintEvent gets its style sheet background only when it
    // draws PE_Widget itself.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    const QRect cr = contentsRect();
    const bool hovered = property("hovered").toBool();
    const int side = cr.height() - 4;
    QuorvelCommon::Functions::drawColoredImage(&painter, m_iconPath,
                                               QRect(cr.left() + 20, cr.top() + 2, side, side),
                                               hovered ? m_activateColor : m_normalColor);

    painter.setPen(QuorvelCommon::Palette::colour(QStringLiteral("text")));
    // At height 28 without margins the icon covers x 20 to 43 and the text starts at 64. The
    // elided width ends at cr.right(), and qMax makes it 0 in a widget narrower than that start.
    const QRect textRect(QPoint(2 * cr.left() + cr.height() + 36, cr.top() + 2),
                         QPoint(cr.right() + 20, cr.bottom() + 2));
    // Short of room the text ends in an ellipsis; the accessible name stays whole.
    const QString shown
        = painter.fontMetrics().elidedText(m_text, Qt::ElideRight, qMax(0, cr.right() - textRect.left()));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void ZKTextIconButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The pressed widget also gets a release outside it, so dragging off before letting go cancels
    // the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        Q_EMIT clicked();
}

void ZKTextIconButton::enterEvent(QEvent *)
{
    setProperty("hovered", true);
    repaint();
}

void ZKTextIconButton::leaveEvent(QEvent *)
{
    setProperty("hovered", false);
    repaint();
}

#include "moc_ZKTextIconButton.cpp"
