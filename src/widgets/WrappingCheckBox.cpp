#include "WrappingCheckBox.h"

#include "WrappedCaption.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <climits>

WrappingCheckBox::WrappingCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    // Narrower than its caption, and as high as the lines it then takes.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::CheckBox);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStyleOptionButton WrappingCheckBox::optionFor(int width) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return WrappedCaption::buttonOption(this, option, QStyle::CT_CheckBox, width);
}

QSize WrappingCheckBox::sizeFor(const QStyleOptionButton &option) const
{
    return WrappedCaption::buttonSize(this, option, QStyle::CT_CheckBox);
}

QSize WrappingCheckBox::sizeHint() const
{
    // On one line where there is room.
    return sizeFor(optionFor(INT_MAX));
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    // As narrow as the longest word; the height the width given asks for
    // comes from heightForWidth(), as for a word-wrapped label.
    return QSize(sizeFor(optionFor(0)).width(), sizeHint().height());
}

bool WrappingCheckBox::hasHeightForWidth() const
{
    return true;
}

int WrappingCheckBox::heightForWidth(int width) const
{
    return sizeFor(optionFor(width)).height();
}

void WrappingCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_CheckBox, optionFor(width()));
}

bool WrappingCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

#include "moc_WrappingCheckBox.cpp"
