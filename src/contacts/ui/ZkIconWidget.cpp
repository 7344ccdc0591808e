/*
 * Paints an avatar from whatever the underlying label holds: a picture if its pixmap is not null,
 * else its text. fromPixmapData() and fromUserName() both write to that label, where one content
 * replaces the other, so the last call wins. The presence dot is painted last, over either, from
 * two flags whose setters ask for no repaint; callers follow them with update().
 */
#include "ZkIconWidget.h"

#include "CLWv2ItemDelegate.h"
#include "Initials.h"
#include "Palette.h"
#include "PictureDecoder.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

ZkIconWidget::ZkIconWidget(QWidget *parent)
    : ClickableLabel(parent)
{
}

void ZkIconWidget::fromPixmapData(const QList<QByteArray> &parts)
{
    // value(1) gives an empty array when there are fewer than two parts, so a short list needs no
    // check.
    const QByteArray base64 = parts.value(1);
    const QImage picture = PictureDecoder::decode(QByteArray::fromBase64(base64));
    setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

// Skipping empty parts makes extra spaces harmless: " red  blue green" gives "RB", "red" gives
// "RE" and an empty name gives an empty string.
QString ZkIconWidget::initialsOf(const QString &name)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString initials;
    if (words.size() == 1)
        initials = QuorvelCommon::Initials::leadingCharacters(words.first(), 2);
    else if (words.size() > 1)
        initials = QuorvelCommon::Initials::leadingCharacters(words.at(0), 1)
            + QuorvelCommon::Initials::leadingCharacters(words.at(1), 1);
    return initials.toUpper();
}

void ZkIconWidget::fromUserName(const QString &name)
{
    setText(initialsOf(name));
}

void ZkIconWidget::paintEvent(QPaintEvent *event)
{
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    if (picture.isNull()) {
        // The style sheet paints the background, the label the initials;
        // the dot goes on top.
        if (!paintFittedInitials())
            ClickableLabel::paintEvent(event);
        // Opened only after the text is painted, since a widget can have just one active painter
        // at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintStatus(painter);
        return;
    }
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(picture.scaled(w, w, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // Qt caps the radii at half of each side, so the rectangle becomes an ellipse, and a circle of
    // radius 20 at 40 by 40.
    painter.drawRoundedRect(QRect(0, 0, w, h), w, h, Qt::AbsoluteSize);
    paintStatus(painter);
    event->accept();
}

bool ZkIconWidget::paintFittedInitials()
{
    // Initials in a font too large for the circle (much larger desktop text
    // in a small avatar) are drawn smaller, within the square the circle holds.
    const QString initials = text();
    if (initials.isEmpty())
        return false;
    // At 40 by 40 the room is 28. Ink of 35 by 14 is too wide, the ratio is 28 / 35 = 0.8, and a
    // 16 point font is drawn at 12.8.
    const qreal room = qMin(width(), height()) * kInitialsRoom;
    const QRect ink = fontMetrics().tightBoundingRect(initials);
    if (ink.width() <= room && ink.height() <= room)
        return false;
    QFont smaller = font();
    const qreal ratio = room / qMax(ink.width(), ink.height());
    // pointSizeF() is -1 for a font set in pixels; then the pixel size is scaled and kept at 1 or
    // more, as setPixelSize() requires.
    if (smaller.pointSizeF() > 0)
        smaller.setPointSizeF(smaller.pointSizeF() * ratio);
    else
        smaller.setPixelSize(qMax(1, int(smaller.pixelSize() * ratio)));
    QPainter painter(this);
    painter.setFont(smaller);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), initials,
                          foregroundRole());
    return true;
}

void ZkIconWidget::paintStatus(QPainter &painter) const
{
    if (!m_drawStatus)
        return;
    const int w = width();
    const int h = height();
    // A ring of the paper's colour sets the dot off the avatar; the dot in
    // it stands out 3:1 from that ring in every scheme.
    const QColor paper = QuorvelCommon::Palette::colour(QStringLiteral("paper"));
    // Both corners are inclusive: at 40 by 40 the dot runs from 30 to 39, so it is 10 wide and
    // gets an edge of 2.
    const QRect dot(QPoint(w - w / 4, h - h / 4), QPoint(w - 1, h - 1));
    const int edge = dot.width() >= 10 ? 2 : 1;
    drawBorderedCircle(&painter, dot, edge, paper,
                       QuorvelCommon::Palette::colour(m_online ? QStringLiteral("accentText")
                                                               : QStringLiteral("textMuted")));
    if (!m_online) {
        // For that dot the hole starts 2 + 6 / 3 = 4 in from each side, which leaves a 2 by 2
        // centre in the paper's colour.
        const int hole = edge + qMax(1, (dot.width() - 2 * edge) / 3);
        drawBorderedCircle(&painter, dot.adjusted(hole, hole, -hole, -hole), 0, paper, paper);
    }
}

#include "moc_ZkIconWidget.cpp"
