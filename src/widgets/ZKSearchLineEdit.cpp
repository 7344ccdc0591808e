/*
 * Paints an icon over the field and reserves room for it whenever the size changes.
 */
#include "ZKSearchLineEdit.h"

#include "Functions.h"
#include "Palette.h"
#include "SharedDefaults.h"

#include <QPainter>

ZKSearchLineEdit::ZKSearchLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setContentsMargins(16, 16, 16, 16);
}

void ZKSearchLineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);

    const QRect contents = contentsRect();
    // For a contents height of 24 the side is 20, so the icon spans 4 to 24 from the left.
    const int side = contents.height() - 4;
    const QRect iconRect(contents.left() + 4, contents.top() + 2, side, side);
    QPainter painter(this);
    QuorvelCommon::Functions::drawColoredImage(
        &painter, SharedDefaults::picturePath(QStringLiteral("contact-list/search.svg")), iconRect,
        QuorvelCommon::Palette::colour(QStringLiteral("textMuted")));
}

void ZKSearchLineEdit::resizeEvent(QResizeEvent *event)
{
    // The left margin equals the contents height, just where the icon ends, so text starts beside
    // it.
    setTextMargins(contentsRect().height(), 4, 4, 4);
    QLineEdit::resizeEvent(event);
}

#include "moc_ZKSearchLineEdit.cpp"
