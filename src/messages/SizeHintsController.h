#pragma once

#include <QObject>
#include <QSize>
#include <QVector>

// The heights of a history's rows, one entry per model row, placed one under
// another with kGap pixels between them.
//
// Row tops are prefix sums kept in a Fenwick tree over a buffer with free room
// at both ends: inserting or removing near either end (pages at the top, live
// rows at the bottom) moves only the entries between that end and the row, a
// top or a first-visible-row query costs O(log n), whatever the history's length.
class SizeHintsController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int height READ height WRITE setHeight NOTIFY heightChanged)

public:
    static constexpr int kGap = 4;

    explicit SizeHintsController(QObject *parent = nullptr);

    void insert(int pos, const QSize &size);
    void remove(int i);
    void replace(int i, const QSize &size);
    void clear();

    int height() const { return m_height; }
    void setHeight(int height);
    int size() const { return m_count; }

    int itemHeight(int i) const;
    // The top of row i (i may equal size(): the end of the contents plus a gap).
    int itemY(int i) const;
    // (top, bottom) of row i, or of the last row when i equals size().
    QPair<int, int> itemPoints(int i) const;

    // The first row whose bottom is at or below y; size() when none.
    int firstRowEndingAtOrBelow(int y) const;
    // The last row whose top is at or above y; -1 when none.
    int lastRowStartingAtOrAbove(int y) const;

Q_SIGNALS:
    void heightChanged(int height);

private:
    // Sum of the stored values (height + gap) of physical slots [0, p).
    qint64 prefix(int p) const;
    void add(int p, int delta);
    void setSlot(int p, int value);
    void rebuild(int capacity, int base);
    // Smallest physical slot p with prefix(p + 1) >= value; capacity when none.
    int lowerBound(qint64 value) const;

    QVector<int> m_slots; // height + gap per occupied slot, 0 for free room
    QVector<qint64> m_tree; // Fenwick tree over m_slots, 1-based
    int m_base = 0;
    int m_count = 0;
    int m_height = 0;
};
