#include "WrappingRadioButton.h"

#include "WrappedCaption.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <climits>

WrappingRadioButton::WrappingRadioButton(const QString &text, QWidget *parent)
    : QRadioButton(text, parent)
{
    // Narrower than its caption, and as high as the lines it then takes.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::RadioButton);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStyleOptionButton WrappingRadioButton::optionFor(int width) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // The room the caption has: the box less the indicator and its spacing.
    const int room
        = width - style()->sizeFromContents(QStyle::CT_RadioButton, &option, QSize(0, 0), this).width();
    option.text = WrappedCaption::lines(text(), QFontMetrics(font()), room);
    return option;
}

QSize WrappingRadioButton::sizeFor(const QStyleOptionButton &option) const
{
    // As the style measures a caption, so that one line is as high as in a
    // plain button of the kind.
    const QSize text
        = style()
              ->itemTextRect(QFontMetrics(font()), QRect(), Qt::TextShowMnemonic, false, option.text)
              .size();
    return style()
        ->sizeFromContents(QStyle::CT_RadioButton, &option, text, this)
        .expandedTo(QApplication::globalStrut());
}

QSize WrappingRadioButton::sizeHint() const
{
    // On one line where there is room.
    return sizeFor(optionFor(INT_MAX));
}

QSize WrappingRadioButton::minimumSizeHint() const
{
    // As narrow as the longest word; the height the width given asks for
    // comes from heightForWidth(), as for a word-wrapped label.
    return QSize(sizeFor(optionFor(0)).width(), sizeHint().height());
}

bool WrappingRadioButton::hasHeightForWidth() const
{
    return true;
}

int WrappingRadioButton::heightForWidth(int width) const
{
    return sizeFor(optionFor(width)).height();
}

void WrappingRadioButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_RadioButton, optionFor(width()));
}

bool WrappingRadioButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

#include "moc_WrappingRadioButton.cpp"
