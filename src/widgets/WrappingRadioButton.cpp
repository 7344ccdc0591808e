#include "WrappingRadioButton.h"

#include "WrappedCaption.h"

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
    return WrappedCaption::buttonOption(this, option, QStyle::CT_RadioButton, width);
}

QSize WrappingRadioButton::sizeFor(const QStyleOptionButton &option) const
{
    return WrappedCaption::buttonSize(this, option, QStyle::CT_RadioButton);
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
