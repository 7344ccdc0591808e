/*
 * Sets items in a row or a column, choosing again for each width. heightForWidth and setGeometry
 * both go through arrange(), the first to measure and the second to place as well, so the height
 * promised is the height used. fitsInRow chooses by the least widths; then arrangeRow shares out
 * the room or arrangeColumn stacks the items. Hidden items are skipped by way of shownEntries. The
 * layout owns the items in m_entries until takeAt gives one away.
 */
#include "RowOrColumnLayout.h"

#include "ItemListLayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace {

// The height an item needs at a width.
int heightAt(const QLayoutItem *item, int width)
{
    // An item whose height depends on its width, such as a wrapping label, is asked for this very
    // width.
    const int wanted = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return qMax(wanted, item->minimumSize().height());
}

} // namespace

RowOrColumnLayout::RowOrColumnLayout(QWidget *parent)
    : QLayout(parent)
{
}

RowOrColumnLayout::~RowOrColumnLayout()
{
    // This deletes the layout items; a widget behind one belongs to its parent widget and is not
    // deleted with it.
    for (const Entry &entry : qAsConst(m_entries))
        delete entry.item;
}

void RowOrColumnLayout::addItem(QLayoutItem *item)
{
    // Items that come through QLayout's general interface get no stretch.
    m_entries << Entry {item, 0};
}

void RowOrColumnLayout::addWidget(QWidget *widget, int stretch)
{
    // Takes the widget out of a layout it was in and makes it a child of this layout's parent
    // widget, which the item created below does not do.
    addChildWidget(widget);
    m_entries << Entry {new QWidgetItemV2(widget), stretch};
    invalidate();
}

void RowOrColumnLayout::addLayout(QLayout *layout, int stretch)
{
    // Makes this layout the parent, so that a change inside the nested layout invalidates this one
    // too.
    addChildLayout(layout);
    m_entries << Entry {layout, stretch};
    invalidate();
}

void RowOrColumnLayout::setSpacings(int beside, int under)
{
    m_beside = beside;
    m_under = under;
    invalidate();
}

int RowOrColumnLayout::count() const
{
    return m_entries.size();
}

QLayoutItem *RowOrColumnLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index past the end must
    // give null.
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).item : nullptr;
}

QLayoutItem *RowOrColumnLayout::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    // The caller owns the item from here on; its stretch is dropped with the entry.
    QLayoutItem *item = m_entries.takeAt(index).item;
    invalidate();
    return item;
}

Qt::Orientations RowOrColumnLayout::expandingDirections() const
{
    Qt::Orientations directions;
    for (const Entry &entry : shownEntries())
        directions |= entry.item->expandingDirections();
    return directions;
}

bool RowOrColumnLayout::hasHeightForWidth() const
{
    // Whether the items stand side by side follows the width.
    return true;
}

int RowOrColumnLayout::heightForWidth(int width) const
{
    // The zero height does no harm: arranging reads only the position and width of the rectangle.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize RowOrColumnLayout::minimumSize() const
{
    // As narrow as the widest item can be, in a column. The height as in a
    // row: the height a width needs comes from heightForWidth.
    QSize least;
    for (const Entry &entry : shownEntries())
        least = least.expandedTo(entry.item->minimumSize());
    const QMargins margins = contentsMargins();
    return least + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize RowOrColumnLayout::sizeHint() const
{
    // In a row.
    int width = 0;
    int height = 0;
    for (const Entry &entry : shownEntries()) {
        const QSize hint = entry.item->sizeHint().expandedTo(entry.item->minimumSize());
        // The gap is added once there is some width before it: hints of 100 and 50 with a gap of 6
        // make 156.
        width += (width > 0 ? besideGap() : 0) + hint.width();
        height = qMax(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void RowOrColumnLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QList<RowOrColumnLayout::Entry> RowOrColumnLayout::shownEntries() const
{
    QList<Entry> shown;
    for (const Entry &entry : m_entries) {
        // Gaps are counted from this list as well, so a hidden item leaves no double gap behind.
        if (!entry.item->isEmpty())
            shown << entry;
    }
    return shown;
}

int RowOrColumnLayout::besideGap() const
{
    return ItemListLayout::gapOf(this, m_beside, Qt::Horizontal);
}

int RowOrColumnLayout::underGap() const
{
    return ItemListLayout::gapOf(this, m_under, Qt::Vertical);
}

bool RowOrColumnLayout::fitsInRow(int width) const
{
    const QList<Entry> shown = shownEntries();
    // Least widths of 100, 80 and 60 with a gap of 10 need 260: a width of 260 gives a row, 259 a
    // column.
    int needed = shown.isEmpty() ? 0 : besideGap() * (shown.size() - 1);
    for (const Entry &entry : shown)
        needed += entry.item->minimumSize().width();
    return needed <= width;
}

int RowOrColumnLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int used = fitsInRow(area.width()) ? arrangeRow(area, apply) : arrangeColumn(area, apply);
    const QMargins margins = contentsMargins();
    return used + margins.top() + margins.bottom();
}

int RowOrColumnLayout::arrangeRow(const QRect &area, bool apply) const
{
    const QList<Entry> shown = shownEntries();
    if (shown.isEmpty())
        return 0;
    const int gap = besideGap();
    const int room = area.width() - gap * (shown.size() - 1);
    QList<int> widths;
    int total = 0;
    for (const Entry &entry : shown) {
        const QLayoutItem *item = entry.item;
        const int least = item->minimumSize().width();
        // The hint, held between the least and the greatest width. The inner qMax keeps the upper
        // bound from falling below the lower one, which qBound requires.
        const int width = qBound(least, item->sizeHint().width(), qMax(least, item->maximumSize().width()));
        widths << width;
        total += width;
    }
    if (total > room) {
        // Each item gives up its room above its least width, in proportion.
        int shortage = total - room;
        int slack = 0;
        for (int i = 0; i < shown.size(); ++i)
            slack += widths.at(i) - shown.at(i).item->minimumSize().width();
        // Widths 100 and 60, both at least 40, in a room of 120: shortage 40, slack 60 + 20 = 80.
        // The first gives 60 * 40 / 80 = 30, the second 20 * 10 / 20 = 10, leaving 70 and 50.
        // Lowering shortage and slack on the way makes the last item absorb the rounding.
        // fitsInRow has ensured that the shortage is no more than the slack, so no item falls
        // below its least width.
        for (int i = 0; i < shown.size() && slack > 0; ++i) {
            const int own = widths.at(i) - shown.at(i).item->minimumSize().width();
            const int cut = int(qint64(own) * shortage / slack);
            widths[i] -= cut;
            shortage -= cut;
            slack -= own;
        }
    } else {
        // The room left goes to the stretching items.
        int extra = room - total;
        int stretches = 0;
        for (const Entry &entry : shown)
            stretches += entry.stretch;
        // Dividing what is left by the stretches left loses no pixel: 100 over stretches 1 and 2
        // gives 33, then 2 * 67 / 2 = 67.
        for (int i = 0; i < shown.size() && stretches > 0; ++i) {
            const int stretch = shown.at(i).stretch;
            const int share = int(qint64(stretch) * extra / stretches);
            const int grown = qMin(share, qMax(0, shown.at(i).item->maximumSize().width() - widths.at(i)));
            widths[i] += grown;
            // The whole share is taken off, even where the maximum width cut the growth. What an
            // item cannot use stays empty and does not pass to the others.
            extra -= share;
            stretches -= stretch;
        }
    }
    int height = 0;
    // Heights can only be asked for now that the widths are final. The tallest item sets the
    // height that all in the row receive.
    for (int i = 0; i < shown.size(); ++i)
        height = qMax(height, heightAt(shown.at(i).item, widths.at(i)));
    if (apply) {
        int x = area.left();
        for (int i = 0; i < shown.size(); ++i) {
            shown.at(i).item->setGeometry(QRect(x, area.top(), widths.at(i), height));
            x += widths.at(i) + gap;
        }
    }
    return height;
}

int RowOrColumnLayout::arrangeColumn(const QRect &area, bool apply) const
{
    const int gap = underGap();
    int top = area.top();
    bool any = false;
    for (const Entry &entry : shownEntries()) {
        QLayoutItem *item = entry.item;
        const int least = item->minimumSize().width();
        // A stretching item wants its maximum width, so the next line gives it the whole area
        // unless that maximum is smaller.
        const int wanted = entry.stretch > 0 ? item->maximumSize().width() : item->sizeHint().width();
        // The least width wins over the area: an item too wide for it sticks out instead of being
        // squeezed.
        const int width = qMax(least, qMin(wanted, area.width()));
        const int height = heightAt(item, width);
        if (apply)
            item->setGeometry(QRect(area.left(), top, width, height));
        top += height + gap;
        any = true;
    }
    // Each item put a gap after itself, so the last one is taken off: heights 30 and 20 with a gap
    // of 6 give 56. With no item there is no gap to take off.
    return any ? top - gap - area.top() : 0;
}
