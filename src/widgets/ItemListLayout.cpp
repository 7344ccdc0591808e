/*
 * Holds the layout items for layouts that derive from it and do the geometry themselves. Adding or
 * taking an item invalidates the layout, and items still held at destruction are deleted with it.
 */
#include "ItemListLayout.h"

#include <QStyle>
#include <QWidget>

ItemListLayout::ItemListLayout(QWidget *parent)
    : QLayout(parent)
{
}

ItemListLayout::~ItemListLayout()
{
    qDeleteAll(m_items);
}

void ItemListLayout::addItem(QLayoutItem *item)
{
    m_items << item;
    invalidate();
}

int ItemListLayout::count() const
{
    return m_items.size();
}

QLayoutItem *ItemListLayout::itemAt(int index) const
{
    // value() gives null for an index out of range, which is how Qt's walk over itemAt(0),
    // itemAt(1) and so on finds the end.
    return m_items.value(index);
}

QLayoutItem *ItemListLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // Ownership passes to the caller: the destructor no longer sees the item.
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int ItemListLayout::gapOf(const QLayout *layout, int own, Qt::Orientation direction)
{
    if (own >= 0)
        return own;
    const QWidget *owner = layout->parentWidget();
    const QStyle::PixelMetric metric
        = direction == Qt::Horizontal ? QStyle::PM_LayoutHorizontalSpacing : QStyle::PM_LayoutVerticalSpacing;
    const int gap = owner ? owner->style()->pixelMetric(metric, nullptr, owner) : -1;
    // No parent widget, or a negative metric from the style, ends at 6; a metric of 0 is kept.
    return gap >= 0 ? gap : 6;
}

QList<QLayoutItem *> ItemListLayout::shownItems() const
{
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            shown << item;
    }
    return shown;
}
