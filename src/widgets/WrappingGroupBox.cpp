#include "WrappingGroupBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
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
    QSize least = layout() ? layout()->totalMinimumSize() : QSize(0, 0);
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
    // The box and its check box as the style draws them, the title in lines.
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect title = titleRect();
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
    const QRect room(title.left(), title.top(), width() - title.left(),
                     fontMetrics().height() + lines.count(QLatin1Char('\n')) * fontMetrics().lineSpacing());
    style()->drawItemText(&painter, room, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, palette(),
                          isEnabled(), lines, QPalette::WindowText);
}

#include "moc_WrappingGroupBox.cpp"
