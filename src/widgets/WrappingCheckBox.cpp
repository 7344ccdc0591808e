#include "WrappingCheckBox.h"

#include "WrappedCaption.h"

#include <QApplication>
#include <QFontMetrics>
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
    // The room the caption has: the box less the indicator and its spacing.
    const int room
        = width - style()->sizeFromContents(QStyle::CT_CheckBox, &option, QSize(0, 0), this).width();
    option.text = WrappedCaption::lines(text(), QFontMetrics(font()), room);
    return option;
}

QSize WrappingCheckBox::sizeFor(const QStyleOptionButton &option) const
{
    // As the style measures a caption, so that one line is as high as in a
    // plain button of the kind.
    const QSize text
        = style()
              ->itemTextRect(QFontMetrics(font()), QRect(), Qt::TextShowMnemonic, false, option.text)
              .size();
    return style()
        ->sizeFromContents(QStyle::CT_CheckBox, &option, text, this)
        .expandedTo(QApplication::globalStrut());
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
