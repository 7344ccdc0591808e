/*
 * Checks the row geometry kept by SizeHintsController: tops, total height and the search for rows
 * in a vertical range. Fixed cases pin exact numbers and edge rules, then a long run of random
 * edits is applied both to the controller and to a plain vector of heights. After each edit the
 * controller's answers must equal sums and linear scans worked out afresh from that vector.
 */
#include "SizeHintsController.h"
#include "TestRunner.h"

#include <QSignalSpy>
#include <QtTest>

class TestSizeHints : public QObject
{
    Q_OBJECT

private:
    // The naive sums the controller must agree with.
    static int naiveTop(const QVector<int> &heights, int i)
    {
        // Each earlier row adds its height and one gap, so i may equal the row count: heights 50
        // and 30 with a gap of 4 give 88 for i = 2.
        int top = 0;
        for (int j = 0; j < i; ++j)
            top += heights[j] + SizeHintsController::kGap;
        return top;
    }
    static int naiveTotal(const QVector<int> &heights)
    {
        // Gaps lie only between rows, so the one counted after the last row comes off: 88 - 4 =
        // 84. With no rows there is no gap to take off.
        return heights.isEmpty() ? 0 : naiveTop(heights, heights.size()) - SizeHintsController::kGap;
    }

private Q_SLOTS:
    void totalsAndTops()
    {
        SizeHintsController hints;
        QSignalSpy spy(&hints, &SizeHintsController::heightChanged);
        QCOMPARE(hints.height(), 0);
        hints.insert(0, QSize(10, 50));
        QCOMPARE(hints.height(), 50);
        hints.insert(1, QSize(10, 30));
        QCOMPARE(hints.height(), 84);
        QCOMPARE(hints.itemY(1), 54);
        QCOMPARE(hints.itemPoints(2), qMakePair(54, 84)); // the end gives the last row
        hints.replace(0, QSize(10, 50)); // unchanged total still announced
        // Two inserts and the replace make three signals.
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.last().first().toInt(), 84);
        hints.remove(0);
        QCOMPARE(hints.height(), 30);
        hints.clear();
        QCOMPARE(hints.height(), 0);
        QCOMPARE(spy.last().first().toInt(), 0);
    }

    void visibleRowSearch_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // Rows of 10 px: tops 0, 14, 28, 42; bottoms 10, 24, 38, 52.
        QTest::newRow("all") << 0 << 100 << 0 << 3;
        QTest::newRow("bottom touching the top edge is visible") << 24 << 27 << 1 << 1;
        QTest::newRow("top touching the bottom edge is visible") << 11 << 28 << 1 << 2;
        // Row 1 ends at 24 and row 2 starts at 28, so nothing is visible and first comes out
        // greater than last.
        QTest::newRow("in a gap") << 25 << 27 << 2 << 1;
        QTest::newRow("below everything") << 60 << 90 << 4 << 3;
    }

    void visibleRowSearch()
    {
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, first);
        QFETCH(int, last);
        SizeHintsController hints;
        for (int i = 0; i < 4; ++i)
            hints.insert(i, QSize(1, 10));
        QCOMPARE(hints.firstRowEndingAtOrBelow(top), first);
        QCOMPARE(hints.lastRowStartingAtOrAbove(bottom), last);
    }

    // Random edits at both ends and in the middle against naive sums.
    void randomEditsMatchNaiveSums()
    {
        // The fixed seed repeats the same edits on every run.
        QRandomGenerator random(7);
        SizeHintsController hints;
        QVector<int> heights;
        for (int step = 0; step < 4000; ++step) {
            const int action = random.bounded(10);
            const int h = random.bounded(0, 200);
            // An empty list forces an insert, so replace and remove have a row to pick.
            if (action < 3 || heights.isEmpty()) {
                const int pos
                    = random.bounded(3) == 0 ? heights.size() : random.bounded(qMin(3, heights.size() + 1));
                hints.insert(pos, QSize(5, h));
                heights.insert(pos, h);
            } else if (action < 6) {
                const int pos = random.bounded(heights.size() + 1);
                hints.insert(pos, QSize(5, h));
                heights.insert(pos, h);
            } else if (action < 8) {
                const int i = random.bounded(heights.size());
                hints.replace(i, QSize(5, h));
                heights[i] = h;
            } else {
                const int i = random.bounded(heights.size());
                hints.remove(i);
                heights.removeAt(i);
            }
            QCOMPARE(hints.size(), heights.size());
            QCOMPARE(hints.height(), naiveTotal(heights));
            if (heights.isEmpty())
                continue;
            const int probe = random.bounded(heights.size());
            QCOMPARE(hints.itemY(probe), naiveTop(heights, probe));
            QCOMPARE(hints.itemHeight(probe), heights[probe]);
            // Covers -10 to total + 9, so the searches are also asked about points above the first
            // row and below the last.
            const int y = random.bounded(naiveTotal(heights) + 20) - 10;
            // Stays at the row count if every row ends above y.
            int first = 0;
            while (first < heights.size() && naiveTop(heights, first) + heights[first] < y)
                ++first;
            QCOMPARE(hints.firstRowEndingAtOrBelow(y), first);
            // Stays at -1 when y is negative, since row 0 starts at 0.
            int last = -1;
            while (last + 1 < heights.size() && naiveTop(heights, last + 1) <= y)
                ++last;
            QCOMPARE(hints.lastRowStartingAtOrAbove(y), last);
        }
    }
};

QUORVEL_TEST_MAIN(TestSizeHints)
#include "tst_sizehints.moc"
