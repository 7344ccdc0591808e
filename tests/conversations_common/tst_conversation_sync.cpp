// What a conversation pane keeps to come through a lost link: the walk back
// over the newest pages after the loss, however long, and the own texts a
// page confirms before their echoes.
#include "ConversationSync.h"
#include "TestRunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

constexpr int kOwnId = 1;
constexpr int kPeerId = 2;

QJsonObject item(int id, int from = kPeerId, const QString &sealed = QString())
{
    return {
        {"msg_id", id}, {"from", from}, {"msg", sealed.isEmpty() ? QStringLiteral("m%1").arg(id) : sealed}};
}

// The server's page before `before` (0: the newest) of a conversation of ids 1..newest, newest first.
QJsonArray pageOf(int newest, int before, int size = 10)
{
    QJsonArray page;
    for (int id = before == 0 ? newest : before - 1; id >= 1 && page.size() < size; --id)
        page.append(item(id));
    return page;
}

} // namespace

class ConversationSyncTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The walk after a long outage stopped after twenty pages: the messages
    // before them were never shown and an own text among them counted as
    // never stored. It goes back to the newest message shown before the loss.
    void refreshWalksBackAsFarAsItTakes_data()
    {
        QTest::addColumn<int>("shownBefore");
        QTest::addColumn<int>("newest");
        QTest::newRow("27 pages after message 3") << 3 << 263;
        QTest::newRow("61 pages after message 40") << 40 << 640;
        QTest::newRow("a few after message 3") << 3 << 8;
    }

    void refreshWalksBackAsFarAsItTakes()
    {
        QFETCH(int, shownBefore);
        QFETCH(int, newest);
        ConversationSync sync;
        const int local = sync.addOwnText(QStringLiteral("own"), QStringLiteral("моё"), shownBefore);
        sync.lose(shownBefore);
        sync.restore();
        QVERIFY(sync.catchUpDue());
        sync.startRefresh();
        QJsonArray first = pageOf(newest, 0);
        QString before;
        int pages = 0;
        // The own text was stored right after what was shown; its echo was lost.
        for (QJsonArray page = first;; page = pageOf(newest, before.toInt())) {
            for (int i = 0; i < page.size(); ++i) {
                if (page.at(i).toObject().value("msg_id").toInt() == shownBefore + 1)
                    page.replace(i, item(shownBefore + 1, kOwnId, QStringLiteral("own")));
            }
            ++pages;
            if (sync.takeRefreshPage(page, kOwnId, &before))
                break;
            QVERIFY2(pages < 1000, "the walk does not end");
        }
        QCOMPARE(pages, (newest - shownBefore) / 10 + 1);
        const QHash<int, QJsonObject> confirmed = sync.takeConfirmed();
        QCOMPARE(confirmed.keys(), QList<int> {local});
        QCOMPARE(confirmed.value(local).value("msg_id").toInt(), shownBefore + 1);
        const QJsonArray missing = sync.takeMissing();
        QCOMPARE(missing.size(), newest - shownBefore - 1);
        QCOMPARE(missing.first().toObject().value("msg_id").toInt(), newest);
        QCOMPARE(missing.last().toObject().value("msg_id").toInt(), shownBefore + 2);
        QVERIFY(sync.takeLostTexts().isEmpty());
    }

    // An own text stored (its echo held back) before more than a page of
    // the other side's messages, all shown before the link went: the walk
    // stopped at the newest of them, the text counted as never stored and
    // went back to the editor while the server held it. The walk goes back
    // to where the text was sent; it is lost only when the pages down to
    // there do not hold it.
    void ownTextFoundBehindMessagesShownAfterIt_data()
    {
        QTest::addColumn<int>("meanwhile"); // the other side's messages after it, shown
        QTest::addColumn<bool>("stored");
        QTest::newRow("15 after it, stored") << 15 << true;
        QTest::newRow("3 after it, stored") << 3 << true;
        QTest::newRow("25 after it, stored") << 25 << true;
        QTest::newRow("15 after it, never stored") << 15 << false;
    }

    void ownTextFoundBehindMessagesShownAfterIt()
    {
        QFETCH(int, meanwhile);
        QFETCH(bool, stored);
        constexpr int kShownWhenSent = 3;
        ConversationSync sync;
        const int local = sync.addOwnText(QStringLiteral("own"), QStringLiteral("моё"), kShownWhenSent);
        const int newest = kShownWhenSent + 1 + meanwhile;
        sync.lose(newest);
        sync.restore();
        sync.startRefresh();
        QString before;
        int pages = 0;
        for (QJsonArray page = pageOf(newest, 0);; page = pageOf(newest, before.toInt())) {
            for (int i = 0; i < page.size(); ++i) {
                if (stored && page.at(i).toObject().value("msg_id").toInt() == kShownWhenSent + 1)
                    page.replace(i, item(kShownWhenSent + 1, kOwnId, QStringLiteral("own")));
            }
            ++pages;
            if (sync.takeRefreshPage(page, kOwnId, &before))
                break;
            QVERIFY2(pages < 100, "the walk does not end");
        }
        QCOMPARE(pages, (newest - kShownWhenSent - 1) / 10 + 1);
        QCOMPARE(sync.takeConfirmed().keys(), stored ? QList<int> {local} : QList<int> {});
        QCOMPARE(sync.takeLostTexts().size(), stored ? 0 : 1);
        // Nothing shown before the loss comes again.
        QVERIFY(sync.takeMissing().isEmpty());
    }

    // A server that answers the same page again (or one no older) ends the
    // walk instead of keeping it going for ever.
    void refreshStopsWhenTheServerGoesNoFurther()
    {
        ConversationSync sync;
        sync.lose(3);
        sync.restore();
        sync.startRefresh();
        QString before;
        QVERIFY(!sync.takeRefreshPage(pageOf(100, 0), kOwnId, &before));
        QCOMPARE(before, QStringLiteral("91"));
        QVERIFY(!sync.takeRefreshPage(pageOf(100, 91), kOwnId, &before));
        QCOMPARE(before, QStringLiteral("81"));
        QVERIFY(sync.takeRefreshPage(pageOf(100, 91), kOwnId, &before));
        QCOMPARE(sync.takeMissing().size(), 20);
    }

    // A page that brings own texts before their echoes confirms them, the
    // same text sent twice in the order sent; the echoes then find nothing.
    void pageConfirmsOwnTextsBeforeTheirEchoes()
    {
        ConversationSync sync;
        const int first = sync.addOwnText(QStringLiteral("same"), QStringLiteral("да"), 9);
        const int second = sync.addOwnText(QStringLiteral("same"), QStringLiteral("да"), 9);
        const int other = sync.addOwnText(QStringLiteral("other"), QStringLiteral("нет"), 9);
        const QJsonArray page {item(12, kOwnId, QStringLiteral("same")),
                               item(11, kPeerId, QStringLiteral("same")),
                               item(10, kOwnId, QStringLiteral("same"))};
        const QHash<int, int> confirmed = sync.confirmOwnTexts(page, kOwnId);
        QCOMPARE(confirmed.size(), 2);
        QCOMPARE(confirmed.value(10), first);
        QCOMPARE(confirmed.value(12), second);
        QCOMPARE(sync.ownTextCount(), 1);
        QVERIFY(!sync.confirmOwnText(QStringLiteral("same")).has_value());
        QCOMPARE(sync.confirmOwnText(QStringLiteral("other")), std::optional<int>(other));
    }

    // The link went again between two pages of a refresh: the own text the
    // first page had found stored was neither pending nor confirmed any more,
    // so the next refresh put its stored copy in as a new message and its
    // row waited for good. It stays confirmed until a refresh ends.
    void refreshCutShortKeepsWhatItConfirmed()
    {
        constexpr int kShownWhenSent = 3;
        constexpr int kNewest = 20; // the own text is 20, the other side wrote 4..19
        ConversationSync sync;
        const int local = sync.addOwnText(QStringLiteral("own"), QStringLiteral("моё"), kShownWhenSent);
        const auto withOwn = [](QJsonArray page) {
            for (int i = 0; i < page.size(); ++i) {
                if (page.at(i).toObject().value("msg_id").toInt() == kNewest)
                    page.replace(i, item(kNewest, kOwnId, QStringLiteral("own")));
            }
            return page;
        };
        sync.lose(kShownWhenSent);
        sync.restore();
        sync.startRefresh();
        QString before;
        QVERIFY(!sync.takeRefreshPage(withOwn(pageOf(kNewest, 0)), kOwnId, &before));
        QCOMPARE(sync.ownTextCount(), 0);
        // Gone again before the next page.
        sync.lose(kShownWhenSent);
        sync.restore();
        QVERIFY(sync.catchUpDue());
        sync.startRefresh();
        for (QJsonArray page = withOwn(pageOf(kNewest, 0));; page = pageOf(kNewest, before.toInt())) {
            if (sync.takeRefreshPage(page, kOwnId, &before))
                break;
        }
        const QHash<int, QJsonObject> confirmed = sync.takeConfirmed();
        QCOMPARE(confirmed.keys(), QList<int> {local});
        QCOMPARE(confirmed.value(local).value("msg_id").toInt(), kNewest);
        // Its copy is no new message of the other side.
        const QJsonArray missing = sync.takeMissing();
        QCOMPARE(missing.size(), kNewest - kShownWhenSent - 1);
        for (const QJsonValue &value : missing)
            QVERIFY(value.toObject().value("from").toInt() != kOwnId);
        QVERIFY(sync.takeLostTexts().isEmpty());
    }
};

QUORVEL_TEST_GUILESS_MAIN(ConversationSyncTest)
#include "tst_conversation_sync.moc"
