// The read marks kept until the server confirms them: which a new unread
// count confirms, which are sent again after a lost link.
#include "ReadMarkLedger.h"
#include "TestRunner.h"

#include <QtTest>

using Kind = ReadMarkLedger::Kind;

class TestReadMarkLedger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Steps: "s<kind><id>:<ids>" sent (kind d or c, ids comma-separated or
    // empty), "u<kind><id>=<count>" the server's new unread count.
    void whatGoesAgain_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("again"); // "<kind><id>:<ids>" in order
        QTest::newRow("nothing confirmed") << "sd2:1,2 sd2:3" << QStringList {"d2:1,2", "d2:3"};
        // A count above 0 once confirmed the oldest batch: a first mark the
        // server dropped while it took the next was never sent again.
        QTest::newRow("a count above 0 confirms none")
            << "sd2:1,2 sd2:3 ud2=1" << QStringList {"d2:1,2", "d2:3"};
        QTest::newRow("a dropped first mark, the next taken")
            << "sd2:1 sd2:2 ud2=1" << QStringList {"d2:1", "d2:2"};
        QTest::newRow("a count of 0 confirms all") << "sd2:1,2 sd2:3 ud2=0" << QStringList {};
        QTest::newRow("the dialog and the chat of one id apart")
            << "sd5:1 sc5:2 uc5=0" << QStringList {"d5:1"};
        QTest::newRow("a count of another conversation confirms nothing")
            << "sd2:1 ud3=0" << QStringList {"d2:1"};
        QTest::newRow("the whole conversation at once (no ids)") << "sc7:" << QStringList {"c7:"};
        QTest::newRow("more counts than batches")
            << "sd2:1 ud2=4 ud2=3 sd2:9" << QStringList {"d2:1", "d2:9"};
        QTest::newRow("a count of 0 after counts above 0") << "sd2:1 ud2=4 sd2:9 ud2=0" << QStringList {};
    }

    void whatGoesAgain()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, again);
        ReadMarkLedger ledger;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const Kind kind = step.at(1) == QLatin1Char('d') ? Kind::Dialog : Kind::Chat;
            if (step.startsWith(QLatin1Char('s'))) {
                const int id = step.mid(2).section(QLatin1Char(':'), 0, 0).toInt();
                QList<int> ids;
                for (const QString &mark :
                     step.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                    ids << mark.toInt();
                ledger.sent(kind, id, ids);
            } else {
                ledger.confirmed(kind, step.mid(2).section(QLatin1Char('='), 0, 0).toInt(),
                                 step.section(QLatin1Char('='), 1).toInt());
            }
        }
        QCOMPARE(ledger.unconfirmedCount(), again.size());
        QStringList taken;
        for (const ReadMarkLedger::Batch &batch : ledger.takeUnconfirmed()) {
            QStringList ids;
            for (const int id : batch.ids)
                ids << QString::number(id);
            taken << QStringLiteral("%1%2:%3")
                         .arg(batch.kind == Kind::Dialog ? 'd' : 'c')
                         .arg(batch.conversationId)
                         .arg(ids.join(QLatin1Char(',')));
        }
        QCOMPARE(taken, again);
        QCOMPARE(ledger.unconfirmedCount(), 0);
    }

    // A conversation whose marks are never confirmed keeps the newest ones, a bounded number.
    void keepsABoundedNumber()
    {
        ReadMarkLedger ledger;
        for (int batch = 0; batch < 100; ++batch) {
            QList<int> ids;
            for (int i = 0; i < 20; ++i)
                ids << batch * 20 + i;
            ledger.sent(Kind::Chat, 1, ids);
        }
        const QList<ReadMarkLedger::Batch> kept = ledger.takeUnconfirmed();
        QCOMPARE(kept.size(), ReadMarkLedger::kMaxIdsKept / 20);
        QCOMPARE(kept.last().ids.last(), 1999);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestReadMarkLedger)
#include "tst_readmarkledger.moc"
