// The list of chats and contacts under the pointer: a click on a row leaves
// nothing to happen later (no repaint of the row half a second after the
// conversation opened), and a row pressed half out of sight is brought into
// sight at the press.

#include "ContactListView.h"
#include "TestRunner.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Counts the paints of the view's viewport.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestListView : public QObject
{
    Q_OBJECT

    QStandardItemModel m_model;

private Q_SLOTS:
    void initTestCase()
    {
        for (int i = 0; i < 40; ++i)
            m_model.appendRow(new QStandardItem(QStringLiteral("Контакт %1").arg(i)));
    }

    void nothingRepaintsAfterAClick()
    {
        ContactListView view;
        view.setModel(&m_model);
        view.resize(200, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QRect row = view.visualRect(m_model.index(2, 0));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QCOMPARE(view.currentIndex(), m_model.index(2, 0));
        // What the click changed is painted; after that, nothing more.
        QTest::qWait(50);
        PaintCounter counter;
        view.viewport()->installEventFilter(&counter);
        QTest::qWait(QApplication::doubleClickInterval() + 300);
        QCOMPARE(counter.paints, 0);
    }

    void rowHalfOutOfSightComesIntoSightAtThePress()
    {
        ContactListView view;
        view.setModel(&m_model);
        view.resize(200, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The first row cut by the bottom edge.
        int cut = 0;
        while (view.viewport()->rect().contains(view.visualRect(m_model.index(cut, 0))))
            ++cut;
        const QRect row = view.visualRect(m_model.index(cut, 0));
        QVERIFY(row.top() < view.viewport()->height());
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(row.center().x(), row.top() + 1));
        QVERIFY(view.viewport()->rect().contains(view.visualRect(m_model.index(cut, 0))));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                            view.visualRect(m_model.index(cut, 0)).center());
        QCOMPARE(view.currentIndex(), m_model.index(cut, 0));
    }
};

QUORVEL_TEST_MAIN(TestListView)
#include "tst_listview.moc"
