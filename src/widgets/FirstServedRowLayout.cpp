/*
 * Shares a row's width among the shown items in a single pass from left to right. row() adds up
 * the sizes the layout reports to its parent, and setGeometry() places the items with the same
 * gaps and margins.
 */
#include "FirstServedRowLayout.h"

FirstServedRowLayout::FirstServedRowLayout(QWidget *parent)
    : ItemListLayout(parent)
{
}

Qt::Orientations FirstServedRowLayout::expandingDirections() const
{
    return {};
}

QSize FirstServedRowLayout::minimumSize() const
{
    return row(true);
}

QSize FirstServedRowLayout::sizeHint() const
{
    return row(false);
}

int FirstServedRowLayout::gap() const
{
    return gapOf(this, spacing(), Qt::Horizontal);
}

QSize FirstServedRowLayout::row(bool least) const
{
    const QList<QLayoutItem *> shown = shownItems();
    int width = shown.isEmpty() ? 0 : gap() * (shown.size() - 1);
    int height = 0;
    for (QLayoutItem *item : shown) {
        // A wanted size below the item's own minimum is raised to it, so the size hint is never
        // less than the minimum size.
        const QSize size = least ? item->minimumSize() : item->sizeHint().expandedTo(item->minimumSize());
        width += size.width();
        height = qMax(height, size.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void FirstServedRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem *> shown = shownItems();
    // What the items after each one need at least.
    QList<int> leastAfter;
    // Runs backwards, adding each item's least width and the gap before it. With least widths 30
    // and 20 and a gap of 10, leastAfter becomes 30, 0.
    int least = 0;
    for (int i = shown.size() - 1; i >= 0; --i) {
        leastAfter.prepend(least);
        least += shown.at(i)->minimumSize().width() + (i > 0 ? gap() : 0);
    }
    int x = area.left();
    for (int i = 0; i < shown.size(); ++i) {
        QLayoutItem *item = shown.at(i);
        const int own = item->minimumSize().width();
        const int room = area.right() + 1 - x - leastAfter.at(i);
        // In an area of 100 with those items wanting 80 and 40, the first gets 100 - 30 = 70 and
        // the second the remaining 20. An item never goes below its minimum, so in a still
        // narrower area the row runs past the right edge.
        const int width = qMax(own, qMin(item->sizeHint().width(), room));
        item->setGeometry(QRect(x, area.top(), width, area.height()));
        x += width + gap();
    }
}
