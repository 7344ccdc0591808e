/*
 * Paints one picture in the widget's top left corner and another in its bottom right, each at its
 * own size.
 */
#include "QPaintedWidgetClick.h"

#include "SharedDefaults.h"

#include <QPainter>
#include <QPixmap>

QPaintedWidgetClick::QPaintedWidgetClick(QWidget *parent)
    : QWidgetClick(parent)
{
}

void QPaintedWidgetClick::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QPixmap topLeft(SharedDefaults::picturePath(QStringLiteral("wnd/topleft.png")));
    painter.fillRect(QRect(QPoint(0, 0), topLeft.size()), QBrush(topLeft));

    const QPixmap bottomRight(SharedDefaults::picturePath(QStringLiteral("wnd/bottomright.png")));
    const QPoint origin(width() - bottomRight.width(), height() - bottomRight.height());
    // A texture brush tiles from its origin, by default (0, 0). Moved to the corner, it fills the
    // rectangle with one whole tile instead of parts of several.
    painter.setBrushOrigin(origin);
    painter.fillRect(QRect(origin, bottomRight.size()), QBrush(bottomRight));
}
