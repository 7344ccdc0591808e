/*
 * Flows items into lines from left to right and derives the height from the width given. A single
 * routine, arrange(), both measures and places, so the height reported by heightForWidth() and the
 * rectangles set by setGeometry() come from the same arithmetic. Items that report themselves
 * empty take no room in the sizes or in the lines.
 */
#include "LineWrapLayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <utility>

LineWrapLayout::LineWrapLayout(QWidget *parent)
    : ItemListLayout(parent)
{
}

void LineWrapLayout::addLayout(QLayout *layout)
{
    // Makes this layout the parent, which also hands the widgets inside to the parent widget.
    addChildLayout(layout);
    addItem(layout);
}

Qt::Orientations LineWrapLayout::expandingDirections() const
{
    return {};
}

bool LineWrapLayout::hasHeightForWidth() const
{
    return true;
}

int LineWrapLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize LineWrapLayout::minimumSize() const
{
    // As narrow as the widest item can be, each on a line of its own.
    QSize least;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            least = least.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return least + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize LineWrapLayout::sizeHint() const
{
    // On one line where there is room.
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The gap counts only between items: widths 100 and 50 with a gap of 6 give 156.
        width += (width > 0 ? gap() : 0) + hint.width();
        height = qMax(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void LineWrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int LineWrapLayout::gap() const
{
    return gapOf(this, spacing(), Qt::Horizontal);
}

int LineWrapLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<std::pair<QLayoutItem *, QRect>> line;
    int top = area.top();
    int lineHeight = 0;
    const auto endLine = [&] {
        for (const auto &[item, place] : qAsConst(line)) {
            if (apply)
                item->setGeometry(place.translated(0, (lineHeight - place.height()) / 2));
        }
        if (!line.isEmpty())
            top += lineHeight + gap();
        line.clear();
        lineHeight = 0;
    };
    int x = area.left();
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const int least = item->minimumSize().width();
        // The wished width, cut to the area but never below the minimum. With a wish of 300 and a
        // minimum of 80, an area of 200 gives 200 and one of 50 gives 80, which sticks out.
        const int width = qBound(least, item->sizeHint().width(), qMax(least, area.width()));
        // QRect::right() is the last pixel inside, hence the + 1. The first item of a line is
        // placed even if it is too wide, so no line stays empty.
        if (!line.isEmpty() && x + width > area.right() + 1) {
            endLine();
            x = area.left();
        }
        const int height
            = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        line << std::make_pair(item, QRect(x, top, width, height));
        lineHeight = qMax(lineHeight, height);
        x += width + gap();
    }
    const bool any = !line.isEmpty();
    endLine();
    // endLine() adds a gap after the last line too. Two lines of 20 with a gap of 6 move `top` by
    // 52, and 46 are used.
    const int used = any ? top - gap() - area.top() : 0;
    const QMargins margins = contentsMargins();
    return used + margins.top() + margins.bottom();
}
