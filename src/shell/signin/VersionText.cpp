/*
 * Paints the application version at the foot of a page and, when the pointer rests on it, a small
 * box above it with the session. The page passes the session to setSession() and calls place()
 * whenever its size changes. Entering starts a timer, whose end calls showToolTip(); leaving stops
 * the timer and deletes the box. Positions are worked out in fractions of a pixel, widgets cover
 * whole pixels, and the remainder is passed to the painting code so that the text keeps its exact
 * place.
 */
#include "VersionText.h"

#include "AnchorCentre.h"
#include "Palette.h"
#include "TextScale.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>
#include <QtMath>

namespace {

constexpr int kPixelSize = 12;
constexpr int kToolTipDelayMs = 1000;
constexpr int kToolTipPadding = 6;
constexpr int kToolTipGap = 3;

// The tooltip: a child of the page above everything else on it.
class SessionToolTip : public QWidget
{
public:
    // textPosition is the start of the text's baseline, in the tooltip's own coordinates.
    SessionToolTip(const QString &text, const QPointF &textPosition, QWidget *page)
        : QWidget(page)
        , m_text(text)
        , m_textPosition(textPosition)
    {
        // The box must not take the pointer from the version text, or the leave event would delete
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QuorvelCommon::Palette::colour(QStringLiteral("paper")));
        painter.setPen(QuorvelCommon::Palette::colour(QStringLiteral("text")));
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so the
        // rectangle is made smaller to keep the right and bottom edges inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(QuorvelCommon::Palette::colour(QStringLiteral("text")));
        painter.drawText(m_textPosition, m_text);
    }

private:
    QString m_text;
    QPointF m_textPosition;
};

} // namespace

VersionText::VersionText(QWidget *page)
    : QWidget(page)
    , m_delay(new QTimer(this))
{
    setObjectName(QStringLiteral("versionText"));
    QFont family = font();
    family.setFamily(QStringLiteral("Open Sans"));
    setFont(family);
    QuorvelCommon::TextScale::setPixelSize(this, kPixelSize);
    // The text is only painted, so a screen reader learns it from this name.
    setAccessibleName(QCoreApplication::applicationVersion());
    m_delay->setSingleShot(true);
    m_delay->setInterval(kToolTipDelayMs);
    connect(m_delay, &QTimer::timeout, this, &VersionText::showToolTip);
}

void VersionText::setSession(const QString &session)
{
    // A tooltip already on screen holds its own copy of the old text until it is built again.
    m_session = session;
    setAccessibleDescription(session);
}

int VersionText::textHeight() const
{
    return qCeil(QFontMetricsF(font()).height());
}

void VersionText::place(int bottomMargin)
{
    QWidget *page = parentWidget();
    const qreal width = QFontMetricsF(font()).horizontalAdvance(QCoreApplication::applicationVersion());
    const QPointF position(anchorCentre(page->width()) - anchorCentre(width),
                           page->height() - bottomMargin - textHeight());
    // With x at 180.4 and a width of 39.3, left is 180, the widget is ceil(219.7) - 180 = 40
    // pixels wide and the text starts 0.4 pixels inside it.
    const int left = qFloor(position.x());
    setGeometry(left, int(position.y()), qCeil(position.x() + width) - left, textHeight());
    m_textPosition = QPointF(position.x() - left, 0);
    // A visible tooltip was placed from the old geometry, so it is built again at once, without
    // the delay. The old one is deleted first because showToolTip() overwrites the pointer.
    if (m_toolTip) {
        delete m_toolTip;
        m_toolTip = nullptr;
        showToolTip();
    }
}

bool VersionText::isToolTipShown() const
{
    return m_toolTip && m_toolTip->isVisible();
}

void VersionText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QuorvelCommon::Palette::colour(QStringLiteral("text")));
    // drawText() takes the baseline, not the top of the text, hence the added ascent.
    painter.drawText(m_textPosition + QPointF(0, QFontMetricsF(font()).ascent()),
                     QCoreApplication::applicationVersion());
}

void VersionText::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    m_delay->start();
}

void VersionText::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Stops a tooltip that is still waiting from appearing after the pointer has gone.
    m_delay->stop();
    delete m_toolTip;
    m_toolTip = nullptr;
}

void VersionText::showToolTip()
{
    QWidget *page = parentWidget();
    // The tooltip is measured and drawn in the page's font; this->font() below is the version's
    // own, used to centre the box over it.
    const QFont font = page->font();
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(m_session);
    const QSizeF size(textWidth + 2 * kToolTipPadding, qCeil(metrics.height()) + 2 * kToolTipPadding);
    const qreal versionWidth
        = QFontMetricsF(this->font()).horizontalAdvance(QCoreApplication::applicationVersion());
    const QPointF textLeft(x() + m_textPosition.x(), y());
    // A box 48.5 wide over a version 40 wide starts 4.25 pixels to the left of it. These are page
    // coordinates, as the tooltip is a sibling of this widget.
    const QPointF topLeft(textLeft.x() + (versionWidth - size.width()) / 2,
                          textLeft.y() - size.height() - kToolTipGap);
    const QRect box(qRound(topLeft.x()), qRound(topLeft.y()), qRound(size.width()), qRound(size.height()));
    // Adds back what rounding the box took away: a box meant for 176.15 lies at 176, so its text
    // starts at 6.15 instead of 6.
    const QPointF textPosition(topLeft.x() + kToolTipPadding - box.x(),
                               topLeft.y() + kToolTipPadding - box.y() + metrics.ascent());
    m_toolTip = new SessionToolTip(m_session, textPosition, page);
    m_toolTip->setFont(font);
    m_toolTip->setGeometry(box);
    // A child added to a parent that is already visible stays hidden until it is shown.
    m_toolTip->show();
    m_toolTip->raise();
}

#include "moc_VersionText.cpp"
