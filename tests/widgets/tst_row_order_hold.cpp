// A sorted list holds its order from a press on a row until the click is
// handled or the pointer leaves the list; the reorder that came meanwhile
// follows at once then.

#include "RowOrderHold.h"
#include "TestRunner.h"

#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtTest>

namespace {

QStringList rows(const QAbstractItemModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data().toString();
    return names;
}

} // namespace

class TestRowOrderHold : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void holdsUntilReleaseOrLeave_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::newRow("released") << false;
        QTest::newRow("pointer left the list") << true;
    }

    void holdsUntilReleaseOrLeave()
    {
        QFETCH(bool, leave);
        QStandardItemModel source;
        for (const char *name : {"b", "c", "d"})
            source.appendRow(new QStandardItem(QString::fromLatin1(name)));
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&source);
        proxy.sort(0);
        QListView view;
        view.setModel(&proxy);
        RowOrderHold hold(&view, &proxy);
        QSignalSpy released(&hold, &RowOrderHold::released);
        view.resize(200, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QPoint point = view.visualRect(proxy.index(1, 0)).center();
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, point);
        QVERIFY(hold.isHeld());
        source.item(2)->setText(QStringLiteral("a")); // "d" becomes "a": it would move to the top
        QVERIFY(hold.deferSort());
        QCOMPARE(rows(proxy), (QStringList {"b", "c", "a"}));
        QCOMPARE(view.indexAt(point).data().toString(), QStringLiteral("c"));

        if (leave) {
            QEvent left(QEvent::Leave);
            QCoreApplication::sendEvent(view.viewport(), &left);
        } else {
            QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, point);
            // The click is delivered before the rows move.
            QCOMPARE(rows(proxy), (QStringList {"b", "c", "a"}));
        }
        QTRY_COMPARE(rows(proxy), (QStringList {"a", "b", "c"}));
        QVERIFY(!hold.isHeld());
        QCOMPARE(released.size(), 1);
        QVERIFY(proxy.dynamicSortFilter());
    }
};

QUORVEL_TEST_MAIN(TestRowOrderHold)
#include "tst_row_order_hold.moc"
