// A conversation opened or reopened from the lists shows its newest message:
// the first page that fills the view ends at the bottom, however many rows
// it brings and whether or not a loading row was on screen before it.

#include "ChatModel.h"
#include "ChatView.h"
#include "Parameters.h"
#include "TestRunner.h"
#include "UserSimpleMessage.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QDate kDay(2026, 3, 5);

BaseMessage *text(int id, int sender, int lines)
{
    QStringList body;
    for (int i = 0; i < lines; ++i)
        body << QStringLiteral("line %1 of message %2").arg(i).arg(id);
    return new UserSimpleMessage(id, QDateTime(kDay, QTime(9, 0).addSecs(id * 60)), false,
                                 BaseUserMessage::Sent, sender, QStringLiteral("User %1").arg(sender),
                                 body.join(QLatin1Char('\n')), QPixmap());
}

// A page as the converters give it: oldest first, ids up to newest.
QVector<BaseMessage *> page(int newest, int size)
{
    QVector<BaseMessage *> messages;
    for (int id = newest - size + 1; id <= newest; ++id)
        messages << text(id, 2 + id % 3, 1 + id % 3);
    return messages;
}

} // namespace

class TestReopenedHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QuorvelSettings::Parameters::getInstance()->setId(1); }

    void firstPageEndsAtTheNewest_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<int>("pageSize");
        QTest::newRow("dialog, first opening") << int(ChatView::Dialog) << false << 10;
        QTest::newRow("dialog, reopened") << int(ChatView::Dialog) << true << 10;
        QTest::newRow("group chat, first opening") << int(ChatView::GroupChat) << false << 10;
        QTest::newRow("group chat, reopened") << int(ChatView::GroupChat) << true << 10;
        QTest::newRow("group chat, reopened, long page") << int(ChatView::GroupChat) << true << 40;
    }

    void firstPageEndsAtTheNewest()
    {
        QFETCH(int, type);
        QFETCH(bool, reopened);
        QFETCH(int, pageSize);
        const auto chatType = static_cast<ChatView::ChatType>(type);
        ChatModel model(chatType);
        ChatView view(1, chatType, &model);
        view.resize(500, 450);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (reopened) {
            // Read before, scrolled somewhere in the middle, then reopened:
            // cleared, a fresh view, the loading row, the newest page.
            QVERIFY(model.checkAndSetReadyToLoad());
            view.loadMoreMessages(page(2000, 30));
            QCoreApplication::processEvents();
            view.scrollBar()->setValue(view.scrollBar()->maximum() / 2);
            model.clear();
            view.returnVirginity();
        }
        QVERIFY(model.checkAndSetReadyToLoad());
        // The page comes from the server in a later turn.
        QCoreApplication::processEvents();
        QSignalSpy more(&view, &ChatView::needToLoadMoreMessages);
        view.loadMoreMessages(page(3014, pageSize));
        QCoreApplication::processEvents();
        QCOMPARE(view.loadingScreenState(), ChatView::Loaded);
        QVERIFY(view.scrollBar()->isVisible());
        QVERIFY(view.scrollBar()->maximum() > 0);
        QCOMPARE(view.scrollBar()->value(), view.scrollBar()->maximum());
        // The page filled the view: no older page is asked for until the user scrolls up.
        QCOMPARE(more.count(), 0);
    }

    // A page too short to fill the view asks for the next one; the page
    // that then fills it still ends at the newest message.
    void shortPagesThenTheBottom()
    {
        ChatModel model(ChatView::GroupChat);
        ChatView view(1, ChatView::GroupChat, &model);
        view.resize(500, 450);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy more(&view, &ChatView::needToLoadMoreMessages);
        QVERIFY(model.checkAndSetReadyToLoad());
        view.loadMoreMessages(page(3014, 2));
        QTRY_COMPARE(more.count(), 1);
        QVERIFY(!view.scrollBar()->isVisible());
        QVERIFY(model.checkAndSetReadyToLoad());
        view.loadMoreMessages(page(3012, 20));
        QCoreApplication::processEvents();
        QVERIFY(view.scrollBar()->isVisible());
        QCOMPARE(view.scrollBar()->value(), view.scrollBar()->maximum());
        QCOMPARE(more.count(), 1);
    }
};

QUORVEL_TEST_MAIN(TestReopenedHistory)
#include "tst_reopenedhistory.moc"
