#include "WrappingGroupBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

#include "WrappedCaption.h"

WrappingGroupBox::WrappingGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

QRect WrappingGroupBox::titleRect() const
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
}

QString WrappingGroupBox::titleLines(int width) const
{
    const int room = width - titleRect().left() - fontMetrics().horizontalAdvance(QLatin1Char(' '));
    return WrappedCaption::lines(title(), fontMetrics(), room);
}

QSize WrappingGroupBox::minimumSizeHint() const
{
    // As narrow as the contents and the title's longest word allow.
    // The height as on one line: the lines a title takes follow the width
    // the box is given, not the least it asks for.
    QSize least = layout() ? layout()->totalMinimumSize() : QSize(0, 0);
    if (layout() && m_contentsTop >= 0)
        least.rheight() -= layout()->contentsMargins().top() - m_contentsTop;
    const QString longestLines = titleLines(0);
    const int longestWord = titleRect().left()
        + fontMetrics().size(Qt::TextShowMnemonic, longestLines + QLatin1Char(' ')).width();
    least.setWidth(qMax(least.width(), longestWord));
    return least;
}

void WrappingGroupBox::makeRoomForTitle()
{
    QLayout *contents = layout();
    if (!contents)
        return;
    if (m_contentsTop < 0)
        m_contentsTop = contents->contentsMargins().top();
    const int lines = titleLines(width()).count(QLatin1Char('\n'));
    QMargins margins = contents->contentsMargins();
    margins.setTop(m_contentsTop + lines * fontMetrics().lineSpacing());
    if (margins != contents->contentsMargins())
        contents->setContentsMargins(margins);
}

void WrappingGroupBox::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    makeRoomForTitle();
}

bool WrappingGroupBox::event(QEvent *event)
{
    const bool handled = QGroupBox::event(event);
    // A box laid out while hidden, or given a new layout, takes the room its
    // title needs at its width of now.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest
        || event->type() == QEvent::Polish)
        makeRoomForTitle();
    return handled;
}

void WrappingGroupBox::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        makeRoomForTitle();
}

void WrappingGroupBox::paintEvent(QPaintEvent *event)
{
    const QString lines = titleLines(width());
    if (!lines.contains(QLatin1Char('\n'))) {
        QGroupBox::paintEvent(event);
        return;
    }
    // The check box beside the title's first line as the style draws it,
    // the title in lines; the frame around the contents below them, drawn
    // as the style draws a frame.
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect title = titleRect();
    const int extra = int(lines.count(QLatin1Char('\n'))) * fontMetrics().lineSpacing();
    option.text.clear();
    if (isCheckable()) {
        // The indicator alone: a style sheet draws a group box's frame with it.
        QStyleOptionButton box;
        box.QStyleOption::operator=(option);
        box.rect = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, this);
        painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
    }
    QStyleOptionFrame frame;
    frame.QStyleOption::operator=(option);
    frame.features = option.features;
    frame.lineWidth = option.lineWidth;
    frame.midLineWidth = option.midLineWidth;
    frame.rect = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
    frame.rect.setTop(frame.rect.top() + extra);
    painter.drawPrimitive(QStyle::PE_FrameGroupBox, frame);
    const QRect room(title.left(), title.top(), width() - title.left(), fontMetrics().height() + extra);
    style()->drawItemText(&painter, room, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, palette(),
                          isEnabled(), lines, QPalette::WindowText);
}

#include "moc_WrappingGroupBox.cpp"
