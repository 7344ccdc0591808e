/*
 * Decides in drawnText() what fits the present width, and builds the painting and the tooltip on
 * that answer. When the text is whole, QLabel's usual painting is kept; otherwise paintEvent draws
 * the frame and the shortened text itself.
 */
#include "ElidingLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace {

// Characters a shortened text keeps at least, before its ellipsis.
constexpr int kLeastShownCharacters = 3;

} // namespace

ElidingLabel::ElidingLabel(QWidget *parent)
    : QZKLabel(parent)
{
    // The widths are measured on the raw text, so markup must not be interpreted, nor lines
    // wrapped.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QSize ElidingLabel::minimumSizeHint() const
{
    QSize least = QZKLabel::minimumSizeHint();
    const QString shortest
        = m_shortText.isEmpty() ? text().left(kLeastShownCharacters) + QChar(0x2026) : m_shortText;
    // What the hint holds besides the text. With a hint of 110, a text of 100 and a shortest form
    // of 20, the frame is 10 and the new minimum 30. The qMin below keeps a text already shorter
    // than that at its own width.
    const int frame = least.width() - qMax(0, fontMetrics().horizontalAdvance(text()));
    least.setWidth(qMin(least.width(), qMax(0, frame) + fontMetrics().horizontalAdvance(shortest)));
    return least;
}

QString ElidingLabel::drawnText() const
{
    const QString elided = fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width());
    return elided != text() && !m_shortText.isEmpty() ? m_shortText : elided;
}

void ElidingLabel::setShortText(const QString &text)
{
    m_shortText = text;
    // The minimum width depends on the short form, so the layout has to ask again.
    updateGeometry();
    update();
}

bool ElidingLabel::event(QEvent *event)
{
    // A tooltip set on the label takes precedence over the whole text.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && drawnText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        return true;
    }
    return QZKLabel::event(event);
}

void ElidingLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = drawnText();
    if (shown == text()) {
        QZKLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shown, foregroundRole());
}

QRect ElidingLabel::textRect() const
{
    QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int shift = indent() > 0 ? indent() : 0;
    if (alignment() & Qt::AlignLeft)
        rect.setLeft(rect.left() + shift);
    else if (alignment() & Qt::AlignRight)
        rect.setRight(rect.right() - shift);
    return rect;
}
