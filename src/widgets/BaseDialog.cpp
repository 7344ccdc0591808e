/*
 * Sets up a window without a system frame or opaque background, then paints its whole surface
 * itself in paintEvent. A style sheet loaded through initStyleSheet is drawn over that surface.
 */
#include "BaseDialog.h"

#include "KitStyle.h"
#include "Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleOption>

BaseDialog::BaseDialog(QWidget *parent)
    : QDialog(parent)
{
    // Leaves the corners outside the rounded rectangle see-through; without it they would show as
    // a filled square.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::FramelessWindowHint);
    // Before the subclass has built its content there is usually no size
    // hint yet; fixing an invalid one would clamp the dialog to nothing.
    const QSize hint = sizeHint();
    if (hint.isValid())
        setFixedSize(hint);
}

void BaseDialog::initStyleSheet(const QString &path)
{
    setStyleSheet(KitStyle::readStyleSheet(path));
}

void BaseDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, QuorvelCommon::Palette::colour(QStringLiteral("paper")));
    gradient.setColorAt(1, QuorvelCommon::Palette::colour(QStringLiteral("panel")));
    painter.setBrush(gradient);

    QPen pen = painter.pen();
    pen.setWidth(2);
    pen.setColor(QuorvelCommon::Palette::colour(QStringLiteral("fieldLine")));
    painter.setPen(pen);
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), 10, 10, Qt::AbsoluteSize);

    // Drawn last with the same painter, so a background or border from the style sheet lies over
    // the gradient, and one without either leaves it visible.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

#include "moc_BaseDialog.cpp"
