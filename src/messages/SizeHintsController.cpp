/*
 * Keeps the heights of a list of rows so that a row's position, and the row at a given y, are
 * found in O(log n). Each row stores its height plus kGap in a slot of m_slots, and m_tree is a
 * Fenwick tree of sums over the slots. The rows fill the slots from m_base on, with spare room at
 * both ends so that adding near either end moves few rows. Slots change through setSlot or
 * rebuild, which keep the tree in step.
 */
#include "SizeHintsController.h"

#include <limits>

namespace {

constexpr int kMinimumRoom = 64;

} // namespace

SizeHintsController::SizeHintsController(QObject *parent)
    : QObject(parent)
{
    rebuild(2 * kMinimumRoom, kMinimumRoom);
}

// Sum of the first p slots, clearing the lowest set bit of the index each time: for p = 6 it adds
// m_tree[6] (slots 4 and 5) and m_tree[4] (slots 0 to 3).
qint64 SizeHintsController::prefix(int p) const
{
    qint64 sum = 0;
    for (int i = p; i > 0; i -= i & -i)
        sum += m_tree[i];
    return sum;
}

void SizeHintsController::add(int p, int delta)
{
    if (delta == 0)
        return;
    const int n = m_slots.size();
    for (int i = p + 1; i <= n; i += i & -i)
        m_tree[i] += delta;
}

void SizeHintsController::setSlot(int p, int value)
{
    // The tree gets the difference, so this must come before the old value is overwritten.
    add(p, value - m_slots[p]);
    m_slots[p] = value;
}

void SizeHintsController::rebuild(int capacity, int base)
{
    // Rows are copied from the old m_base before it changes; the new capacity must hold base +
    // m_count slots.
    QVector<int> values(capacity, 0);
    for (int i = 0; i < m_count; ++i)
        values[base + i] = m_slots[m_base + i];
    m_slots = values;
    m_base = base;
    m_tree = QVector<qint64>(capacity + 1, 0);
    // Builds the tree in O(n): a node is complete when reached and hands its sum on to its parent,
    // which has a higher index.
    for (int i = 1; i <= capacity; ++i) {
        m_tree[i] += m_slots[i - 1];
        const int parent = i + (i & -i);
        if (parent <= capacity)
            m_tree[parent] += m_tree[i];
    }
}

// Index of the first slot whose running sum reaches value, or the slot count if none does. It
// descends the tree by halving steps and relies on no slot being negative.
int SizeHintsController::lowerBound(qint64 value) const
{
    const int n = m_slots.size();
    int pos = 0;
    int step = 1;
    while (step * 2 <= n)
        step *= 2;
    qint64 remaining = value;
    for (; step > 0; step /= 2) {
        if (pos + step <= n && m_tree[pos + step] < remaining) {
            pos += step;
            remaining -= m_tree[pos];
        }
    }
    return pos;
}

void SizeHintsController::insert(int pos, const QSize &size)
{
    pos = qBound(0, pos, m_count);
    const int value = qMax(0, size.height()) + kGap;
    const int leftCost = pos;
    const int rightCost = m_count - pos;
    bool leftRoom = m_base > 0;
    bool rightRoom = m_base + m_count < m_slots.size();
    int cost = std::numeric_limits<int>::max();
    if (leftRoom)
        cost = leftCost;
    if (rightRoom)
        cost = qMin(cost, rightCost);
    // Out of room on the cheap side: make room on both sides, for O(n) once in n insertions.
    if (cost > qMin(leftCost, rightCost) + kMinimumRoom) {
        // From empty, 64 appended rows fill the right side. The 65th still shifts the others left
        // at a cost of 64; the 66th would cost 65, so the slots are rebuilt with 65 free on each
        // side.
        const int room = qMax(kMinimumRoom, m_count);
        rebuild(m_count + 2 * room, room);
        leftRoom = rightRoom = true;
    }
    if (leftRoom && (leftCost <= rightCost || !rightRoom)) {
        for (int i = 0; i < pos; ++i)
            setSlot(m_base - 1 + i, m_slots[m_base + i]);
        --m_base;
    } else {
        for (int i = m_count; i > pos; --i)
            setSlot(m_base + i, m_slots[m_base + i - 1]);
    }
    setSlot(m_base + pos, value);
    ++m_count;
    // The total has no gap after the last row, so the first row adds its height alone.
    m_height += value - (m_count == 1 ? kGap : 0);
    Q_EMIT heightChanged(m_height);
}

void SizeHintsController::remove(int i)
{
    if (i < 0 || i >= m_count)
        return;
    const int value = m_slots[m_base + i];
    // The shorter side is moved over the removed row, and the slot left free is zeroed so that
    // slots outside the rows add nothing to the sums.
    if (i < m_count - 1 - i) {
        for (int j = i; j > 0; --j)
            setSlot(m_base + j, m_slots[m_base + j - 1]);
        setSlot(m_base, 0);
        ++m_base;
    } else {
        for (int j = i; j < m_count - 1; ++j)
            setSlot(m_base + j, m_slots[m_base + j + 1]);
        setSlot(m_base + m_count - 1, 0);
    }
    --m_count;
    // The last row's gap was never in the total, so subtracting its value would go below zero.
    m_height = m_count == 0 ? 0 : m_height - value;
    Q_EMIT heightChanged(m_height);
}

void SizeHintsController::replace(int i, const QSize &size)
{
    if (i < 0 || i >= m_count)
        return;
    const int value = qMax(0, size.height()) + kGap;
    m_height += value - m_slots[m_base + i];
    setSlot(m_base + i, value);
    Q_EMIT heightChanged(m_height);
}

void SizeHintsController::clear()
{
    // Set to zero first, so that rebuild copies no rows.
    m_count = 0;
    m_height = 0;
    rebuild(2 * kMinimumRoom, kMinimumRoom);
    Q_EMIT heightChanged(0);
}

void SizeHintsController::setHeight(int height)
{
    // Replaces the total only: the rows keep their slots, and later changes count on from this
    // value.
    m_height = height;
    Q_EMIT heightChanged(height);
}

int SizeHintsController::itemHeight(int i) const
{
    if (i < 0 || i >= m_count)
        return 0;
    return m_slots[m_base + i] - kGap;
}

int SizeHintsController::itemY(int i) const
{
    // m_count is allowed and gives the y at which an appended row would start.
    i = qBound(0, i, m_count);
    return static_cast<int>(prefix(m_base + i) - prefix(m_base));
}

QPair<int, int> SizeHintsController::itemPoints(int i) const
{
    // The position after the last row is answered with the last row; in an empty list both points
    // are 0.
    const int n = i == m_count ? i - 1 : i;
    const int top = itemY(n);
    return {top, top + itemHeight(n)};
}

// Despite the clamping, m_count is a real answer: every row ends above y. Were kGap 5, heights 10
// and 20 would give sums 15 and 40, so y = 10 finds row 0 and y = 11 row 1.
int SizeHintsController::firstRowEndingAtOrBelow(int y) const
{
    if (m_count == 0)
        return 0;
    // bottom(i) = S(i + 1) - gap, where S sums the stored values from the base.
    const int slot = lowerBound(prefix(m_base) + qint64(y) + kGap);
    return qBound(0, slot - m_base, m_count);
}

// A y beyond the last row gives that row; -1 means an empty list or a negative y.
int SizeHintsController::lastRowStartingAtOrAbove(int y) const
{
    if (m_count == 0 || y < 0)
        return -1;
    // top(i) = S(i); the first row whose S(i + 1) exceeds y is the last whose top is at most y.
    const int slot = lowerBound(prefix(m_base) + qint64(y) + 1);
    return qBound(-1, slot - m_base, m_count - 1);
}

#include "moc_SizeHintsController.cpp"
