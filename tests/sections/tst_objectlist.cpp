/*
 * Exercises a list model of QObject pointers and the typed list built on top of it. Each test
 * fills a model of its own through append or a QML list property, then compares the rows, the
 * signals and the callback runs with what a view or a page would rely on. The flag given to append
 * and clear decides whether the callbacks run: without it an append also goes past the filter,
 * though views are still told of the new row.
 */
#include "ObjectList.h"
#include "ObjectListModel.h"
#include "TestRunner.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <memory>

class TestObjectList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void insertedRowsFollowTheModelContract()
    {
        ObjectListModel model;
        // Checks the model's own consistency at each signal and turns a breach into a test
        // failure, so the appends below are tested even where nothing is compared.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // What a view sees when told of new rows: first, last, the row count
        // and whether the new row holds its object.
        QList<QList<int>> seen;
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first, int last) {
                    const bool stored
                        = model.data(model.index(first, 0), ObjectListModel::kItemRole).value<QObject *>();
                    // For the second append this gives {1, 1, 2, 1}: row 1 to row 1, two rows
                    // counted already, and the object found in its place.
                    seen << QList<int> {first, last, model.rowCount(), int(stored)};
                });
        QObject a;
        QObject b;
        model.append(&a, false);
        model.append(&b, true);
        // A view told of a new row finds it stored already.
        QCOMPARE(seen, (QList<QList<int>> {{0, 0, 1, 1}, {1, 1, 2, 1}}));
        QCOMPARE(model.data(model.index(1, 0), ObjectListModel::kItemRole).value<QObject *>(), &b);
        QVERIFY(!model.data(model.index(1, 0), Qt::DisplayRole).isValid());
        QCOMPARE(model.roleNames(), (QHash<int, QByteArray> {{1, "item"}}));
        model.clear(false);
        QCOMPARE(model.rowCount(), 0);
    }

    void destroyedObjectKeepsItsRow()
    {
        ObjectListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto object = std::make_unique<QObject>();
        model.append(object.get(), true);
        // The object dies while the model still lists it. The row has to stay, reading as null,
        // because rows vanishing without a signal would break the views.
        object.reset();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 0), ObjectListModel::kItemRole).value<QObject *>(), nullptr);
    }

    void callbacksRunOnNotifiedChanges()
    {
        QStringList calls;
        QObject rejected;
        QObject kept;
        // The callbacks refer to the model they are handed to, which works because they run on
        // later changes and not during its construction.
        ObjectListModel model(
            [&](QObject *object) { return object != &rejected; },
            [&] { calls << QStringLiteral("changed:") + QString::number(model.rowCount()); },
            [&] { calls << QStringLiteral("cleared"); });
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        model.append(&rejected, true);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(inserted.count(), 0);

        model.append(&rejected, false); // an unnotified append skips the filter
        model.append(&kept, true);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(calls, QStringList({"changed:2"}));

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        calls.clear();
        model.clear(true);
        // The cleared callback comes first, and the changed callback after it already counts 0
        // rows.
        QCOMPARE(calls, QStringList({"cleared", "changed:0"}));
        QCOMPARE(reset.count(), 1);
        calls.clear();
        model.clear(false);
        QVERIFY(calls.isEmpty());
    }

    void typedListSkipsOtherTypes()
    {
        ObjectList<QTimer> list;
        QTimer timer;
        QObject plain;
        // The model takes an object of another type, and the typed list shows it as null instead
        // of skipping the row. The timer therefore stays at index 1, and predicates given to
        // indexOf must cope with null.
        list.model()->append(&plain, false);
        list.model()->append(&timer, false);
        QCOMPARE(list.at(0), nullptr);
        QCOMPARE(list.at(1), &timer);
        QCOMPARE(list.indexOf([](QTimer *t) { return t != nullptr; }), 1);

        QQmlListProperty<QTimer> property = list.qmlList();
        QCOMPARE(property.object, list.model());
        QTimer added;
        // The functions are called with the property itself, as the QML engine does. The new timer
        // becomes the third row, after the plain object and the first timer.
        property.append(&property, &added);
        QCOMPARE(property.count(&property), 3);
        QCOMPARE(property.at(&property, 2), &added);
        property.clear(&property);
        QCOMPARE(list.count(), 0);
    }
};

QUORVEL_TEST_MAIN(TestObjectList)
#include "tst_objectlist.moc"
