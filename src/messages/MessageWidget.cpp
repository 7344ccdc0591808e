/*
 * Hands a row's context menu to a signal and paints the background its style sheet asks for.
 */
#include "MessageWidget.h"

#include <QPainter>
#include <QStyleOption>

MessageWidget::MessageWidget(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void MessageWidget::paintEvent(QPaintEvent *)
{
    // A plain QWidget subclass shows a style sheet background only if its paintEvent draws
    // PE_Widget itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

#include "moc_MessageWidget.cpp"
