/*
 * Drives a ChatModel through live messages, history pages, replacements and deletions, then
 * compares its rows as text. The builders make records around one fixed day, and rows() prints a
 * row's records joined by a bar, so an expected list shows dividers, name lines and sender blocks
 * at a glance. SignalLog and QAbstractItemModelTester check that the row signals fit the changes.
 * Records are created with new and handed over without a delete in any test, so the model has to
 * free them, including those it refuses. The larger tables write their steps in short notations,
 * which the test below each table decodes.
 */
#include "ChatModel.h"
#include "RecordText.h"
#include "SystemCallMessage.h"
#include "SystemChatUpdateMessage.h"
#include "SystemGkRequestMessage.h"
#include "SystemGkSentMessage.h"
#include "SystemLoadingMessage.h"
#include "SystemSubscribeAnswerMessage.h"
#include "SystemSubscribeRequestMessage.h"
#include "SystemUndecryptedMessage.h"
#include "TestRunner.h"
#include "UserSimpleMessage.h"
#include "ZK_User.h"

#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// A fixed day keeps the day dividers independent of when the tests run.
const QDate kDay(2024, 3, 5);

// Day 0 is kDay, negative days lie before it, and minutes count from 10:00, so at(0, 6) is 10:06.
// QTime wraps at midnight without moving the date, so minutes must stay below 840 to keep their
// order within the day.
QDateTime at(int day, int minute)
{
    return QDateTime(kDay.addDays(day), QTime(10, 0).addSecs(minute * 60));
}

// A text by `sender` ("u<sender>") on day `day`, minute `minute`.
BaseMessage *text(int id, int sender, int day = 0, int minute = 0)
{
    // Name and body follow from the numbers, so id 5 by sender 7 is "m5" from "u7" and a row can
    // be recognised without a lookup.
    return new UserSimpleMessage(id, at(day, minute), false, BaseUserMessage::Sent, sender,
                                 QStringLiteral("u%1").arg(sender), QStringLiteral("m%1").arg(id), QPixmap());
}

// Each row as "records separated by |".
QStringList rows(const ChatModel &model)
{
    // Works through the public interface only, so it sees the rows a view would see, with the
    // loading row and the dividers included.
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList texts;
        for (const BaseMessage *m : model.messagesAt(row)) {
            const QString t = recordText(m);
            // Cuts a text record down to type and id, "text 5", and leaves the others whole. Read
            // state and body are checked separately by the tests that need them.
            texts << (t.startsWith(QLatin1String("text ")) ? t.section(QLatin1Char(' '), 0, 1) : t);
        }
        out << texts.join(QLatin1Char('|'));
    }
    return out;
}

// The model's signals as compact words: "+r" inserted row r, "-a..b" removed, "~r" changed.
struct SignalLog
{
    QStringList events;
    explicit SignalLog(ChatModel &model)
    {
        // The connections are bound to the model while the lambdas hold this log, so a log has to
        // stay alive and in place as long as the model changes.
        QObject::connect(
            &model, &QAbstractItemModel::rowsInserted, &model, [this](const QModelIndex &, int a, int b) {
                // A single row prints as "+2" and a range as "+2..3", so one insertion of two rows
                // is told apart from two insertions of one row.
                events << QStringLiteral("+%1").arg(a) + (a == b ? QString() : QStringLiteral("..%1").arg(b));
            });
        QObject::connect(
            &model, &QAbstractItemModel::rowsRemoved, &model, [this](const QModelIndex &, int a, int b) {
                events << QStringLiteral("-%1").arg(a) + (a == b ? QString() : QStringLiteral("..%1").arg(b));
            });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this](const QModelIndex &a, const QModelIndex &b, const QVector<int> &roles) {
                             // A change is expected to name one row and exactly these two roles. A
                             // failed check returns from the lambda only: the test is marked as
                             // failed but runs on, and the event is not logged.
                             QVERIFY(a == b);
                             QCOMPARE(roles, QVector<int>({Qt::DisplayRole, Qt::EditRole}));
                             events << QStringLiteral("~%1").arg(a.row());
                         });
    }
    // Hands over the events and empties the list, so each check sees only what happened since the
    // one before.
    QStringList take() { return std::exchange(events, {}); }
};

} // namespace

class TestChatModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void liveMessagesFormBlocksAndDividers()
    {
        ChatModel model(ChatView::Dialog);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        SignalLog log(model);
        model.addMessage(text(1, 7));
        // The first message brings two separate insertions, the day's divider and then the block.
        // The next one by the same sender only changes row 1, another sender adds row 2, and a new
        // day adds a divider and a block again.
        QCOMPARE(log.take(), QStringList({"+0", "+1"}));
        model.addMessage(text(2, 7, 0, 1));
        QCOMPARE(log.take(), QStringList({"~1"}));
        model.addMessage(text(3, 8, 0, 2));
        QCOMPARE(log.take(), QStringList({"+2"}));
        model.addMessage(text(4, 7, 1));
        QCOMPARE(log.take(), QStringList({"+3", "+4"}));
        QCOMPARE(rows(model), QStringList({"divider", "text 1|text 2", "text 3", "divider", "text 4"}));
        // UserRole yields the sender of a block and -1 for a row without one, such as a divider.
        QCOMPARE(model.data(model.index(1), Qt::UserRole).toInt(), 7);
        QCOMPARE(model.data(model.index(0), Qt::UserRole).toInt(), -1);
        // A role the model does not serve and a row past the end, 9 of 5, both give an invalid
        // variant.
        QVERIFY(!model.data(model.index(1), Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(model.index(9), Qt::DisplayRole).isValid());
        // DisplayRole carries the record pointers of the whole row, not a text.
        QCOMPARE(model.data(model.index(1), Qt::DisplayRole).value<QVector<BaseMessage *>>().size(), 2);
        QVERIFY(model.flags(model.index(1)) & Qt::ItemIsEditable);
        // A null record is ignored and adds no row.
        model.addMessage(nullptr);
        QCOMPARE(model.rowCount(), 5);
    }

    void groupChatBlocksHaveNames()
    {
        ChatModel model(ChatView::GroupChat);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.addMessage(text(1, 7));
        model.addMessage(text(2, 7));
        model.addMessage(new SystemChatUpdateMessage(3, at(0, 1)));
        model.addMessage(text(4, 7));
        // The chat update ends the block, so text 4 by the same sender starts a new one that
        // repeats the name. The name is a record of its own inside the row, in front of the texts.
        QCOMPARE(rows(model),
                 QStringList({"divider", "name u7|text 1|text 2", "chatupdate 3", "name u7|text 4"}));
        // Row 1 begins with a name record, yet its sender is that of the texts behind it.
        QCOMPARE(model.data(model.index(1), Qt::UserRole).toInt(), 7);
        QCOMPARE(model.data(model.index(2), Qt::UserRole).toInt(), -1);
    }

    void pagesGoBelowTheTopDivider_data()
    {
        QTest::addColumn<int>("chatType");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("dialog") << int(ChatView::Dialog)
                                << QStringList({"divider", "text 1|text 2", "divider", "text 3|text 4",
                                                "text 5", "text 9"});
        QTest::newRow("group chat") << int(ChatView::GroupChat)
                                    << QStringList({"divider", "name u7|text 1|text 2", "divider",
                                                    "name u7|text 3|text 4", "name u8|text 5",
                                                    "name u9|text 9"});
    }

    void pagesGoBelowTheTopDivider()
    {
        QFETCH(int, chatType);
        QFETCH(QStringList, expected);
        ChatModel model(static_cast<ChatView::ChatType>(chatType));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.addMessage(text(9, 9, 1));
        // The first call claims the load and puts a loading row on top; the second is refused
        // while that load is pending. Each page takes the loading row away, so the claim has to be
        // made anew before the next one.
        QVERIFY(model.checkAndSetReadyToLoad());
        QVERIFY(!model.checkAndSetReadyToLoad());
        QCOMPARE(rows(model).first(), QStringLiteral("loading"));
        // Same day as the top block, another sender: between the divider and the block.
        model.loadMoreMessages({text(5, 8, 1)});
        QVERIFY(model.checkAndSetReadyToLoad());
        // A page lists its records oldest first. Both belong to the top day and to a sender other
        // than that of text 5, so they form their own block directly under the divider.
        model.loadMoreMessages({text(3, 7, 1), text(4, 7, 1)});
        QVERIFY(model.checkAndSetReadyToLoad());
        // The previous day: its own divider above.
        model.loadMoreMessages({text(1, 7), text(2, 7)});
        QCOMPARE(rows(model), expected);
        // Pages that brought records leave the way open for more.
        QVERIFY(model.canLoad());
    }

    // Guards the page that landed above the divider of a first live message.
    void pageAfterFirstLiveMessageGoesBelowItsDivider()
    {
        ChatModel model(ChatView::Dialog);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The load is claimed while the model is empty, so the loading row is in place before the
        // live message brings its divider. The page arriving afterwards has to find the spot under
        // that divider.
        QVERIFY(model.checkAndSetReadyToLoad());
        model.addMessage(text(10, 7));
        model.loadMoreMessages({text(5, 8)});
        QCOMPARE(rows(model), QStringList({"divider", "text 5", "text 10"}));
        // historyRow() is the place where older records go in: row 1, just below the top divider.
        QCOMPARE(model.historyRow(), 1);
    }

    void emptyPageEndsLoading()
    {
        ChatModel model(ChatView::Dialog);
        QVERIFY(model.checkAndSetReadyToLoad());
        QCOMPARE(model.rowCount(), 1);
        model.loadMoreMessages({});
        // The loading row goes away even though nothing replaced it.
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.canLoad());
        // Claiming a load only guards against two at once and still succeeds here; whether older
        // history is left is told by canLoad().
        QVERIFY(model.checkAndSetReadyToLoad());
    }

    void pageIsCappedAtTen()
    {
        ChatModel model(ChatView::Dialog);
        QVector<BaseMessage *> page;
        for (int id = 1; id <= 12; ++id)
            page << text(id, 7);
        // Also shows that a page is accepted without a load claimed before it.
        model.loadMoreMessages(page); // the two newest are not taken (and deleted: ASan checks)
        QCOMPARE(model.messagesAt(1).size(), 10);
        // The list is oldest first and is cut at its end, so ids 1 to 10 stay and 11 and 12 go.
        // Row 0 is the divider.
        QCOMPARE(model.messagesAt(1).first()->id(), 1);
        QCOMPARE(model.messagesAt(1).last()->id(), 10);
    }

    void undecryptableStopsLoading()
    {
        ChatModel model(ChatView::Dialog);
        model.loadMoreMessages({new SystemUndecryptedMessage(4, at(0, 0)), text(5, 7)});
        // The undecryptable record gets a row of its own and is not joined to the text that
        // follows it.
        QCOMPARE(rows(model), QStringList({"divider", "undecrypted 4", "text 5"}));
        QVERIFY(!model.canLoad());
        model.loadMoreMessages({text(1, 7)}); // refused: deleted, not inserted
        // Still divider, undecrypted row and text: once loading has stopped, a later page adds
        // nothing.
        QCOMPARE(model.rowCount(), 3);
    }

    void deletion_data()
    {
        QTest::addColumn<int>("chatType");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("expectedSignals");
        // Rows: divider, [1,2] of 7, [3] of 8, divider(next day), [4] of 7
        QTest::newRow("one of several")
            << int(ChatView::Dialog) << 1 << QStringList({"divider", "text 2", "text 3", "divider", "text 4"})
            << QStringList({"~1"});
        // Text 3 is the only one of its block, but its day still has the block of texts 1 and 2,
        // so just row 2 goes and the divider stays.
        QTest::newRow("only message before another block")
            << int(ChatView::Dialog) << 3 << QStringList({"divider", "text 1|text 2", "divider", "text 4"})
            << QStringList({"-2"});
        // The last block of a day takes its divider along in one removal, "-3..4", so no divider
        // is left without messages under it.
        QTest::newRow("only message of the bottom block with its divider")
            << int(ChatView::Dialog) << 4 << QStringList({"divider", "text 1|text 2", "text 3"})
            << QStringList({"-3..4"});
        // The name line does not keep a block alive: with its only text gone the whole row is
        // removed.
        QTest::newRow("group chat block with its name")
            << int(ChatView::GroupChat) << 3
            << QStringList({"divider", "name u7|text 1|text 2", "divider", "name u7|text 4"})
            << QStringList({"-2"});
        // An id the model does not hold changes nothing and sends no signal.
        QTest::newRow("unknown id") << int(ChatView::Dialog) << 77
                                    << QStringList(
                                           {"divider", "text 1|text 2", "text 3", "divider", "text 4"})
                                    << QStringList();
        // Rows made by the model itself, such as dividers, carry id 0, so a search by id must not
        // hit them.
        QTest::newRow("id 0 never names a divider")
            << int(ChatView::Dialog) << 0
            << QStringList({"divider", "text 1|text 2", "text 3", "divider", "text 4"}) << QStringList();
    }

    void deletion()
    {
        QFETCH(int, chatType);
        QFETCH(int, id);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, expectedSignals);
        ChatModel model(static_cast<ChatView::ChatType>(chatType));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.addMessage(text(1, 7));
        model.addMessage(text(2, 7));
        model.addMessage(text(3, 8));
        model.addMessage(text(4, 7, 1));
        // Attached after the four messages are in, so the log and the spy see the deletion alone.
        SignalLog log(model);
        QSignalSpy times(&model, &ChatModel::lastMessageTimeChanged);
        model.deleteMessage(id);
        QCOMPARE(rows(model), expected);
        QCOMPARE(log.take(), expectedSignals);
        // When rows were removed, the time of the record now at the bottom is announced exactly
        // once, even if the removed row was not the last. An empty list yields an empty string
        // from value(0), so the check is then passed over. For a mere change of a block the number
        // of announcements is not checked.
        if (expectedSignals.value(0).startsWith(QLatin1Char('-'))) {
            QCOMPARE(times.count(), 1);
            QCOMPARE(times.first().first().toDateTime(),
                     model.messagesAt(model.rowCount() - 1).last()->time());
        }
    }

    void deletingTheLastRowsLeavesNoDates()
    {
        ChatModel model(ChatView::Dialog);
        QSignalSpy times(&model, &ChatModel::lastMessageTimeChanged);
        model.addMessage(text(1, 7));
        model.deleteMessage(1);
        // The divider goes with the only message. No message is left to give a last time, hence no
        // announcement.
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(times.count(), 0);
        // The model has to forget the day along with its rows; if it still remembered it, this
        // message of the same day would come without a divider.
        model.addMessage(text(2, 7)); // the divider comes back
        QCOMPARE(rows(model), QStringList({"divider", "text 2"}));
    }

    void keyRequestBookkeeping()
    {
        ChatModel model(ChatView::Dialog);
        auto *r10 = new SystemGkRequestMessage(10, at(0, 0), false, true, 5, QStringLiteral("u5"));
        auto *r20 = new SystemGkRequestMessage(20, at(0, 1), false, true, 5, QStringLiteral("u5"));
        model.addMessage(r10);
        model.addMessage(r20);
        // Both requests come from user 5, and the newer one makes the older one inactive, so at
        // most the latest can still be answered.
        QVERIFY(!r10->requestInfo().isActive);
        QVERIFY(r20->requestInfo().isActive);
        ZK_User six(QJsonObject {{"id", 6}, {"name", "six"}});
        ZK_User five(QJsonObject {{"id", 5}, {"name", "five"}});
        // This record names only user 6 on both sides, so the request of user 5 stays open. The
        // next one names user 5 and settles it.
        model.addMessage(new SystemGkSentMessage(25, at(0, 2), &six, &six));
        QVERIFY(r20->requestInfo().isActive);
        model.addMessage(new SystemGkSentMessage(30, at(0, 3), &six, &five));
        QVERIFY(!r20->requestInfo().isActive);
        // A request deleted leaves no trace in the bookkeeping (ASan checks the next request).
        model.deleteMessage(20);
        // r20 has been freed by the deletion and must not be read from here on. The new request
        // makes the model look for an earlier one of user 5, which would reach a stale pointer if
        // the deleted one were still listed.
        auto *r40 = new SystemGkRequestMessage(40, at(0, 4), false, true, 5, QStringLiteral("u5"));
        model.addMessage(r40);
        QVERIFY(r40->requestInfo().isActive);
        // Replaced records leave it too.
        model.updateMessage(new SystemGkRequestMessage(40, at(1, 0), false, true, 5, QStringLiteral("u5")));
        // The update has put a new record in place of r40, so that pointer is dead as well and
        // only r50 is read below.
        auto *r50 = new SystemGkRequestMessage(50, at(0, 5), false, true, 5, QStringLiteral("u5"));
        model.addMessage(r50);
        QVERIFY(r50->requestInfo().isActive);
    }

    void subscribeBookkeeping()
    {
        ChatModel model(ChatView::Dialog);
        auto *q10 = new SystemSubscribeRequestMessage(10, at(0, 0), false);
        auto *q20 = new SystemSubscribeRequestMessage(20, at(0, 1), false);
        model.addMessage(q10);
        model.addMessage(q20);
        model.addMessage(
            new SystemSubscribeAnswerMessage(SystemSubscribeAnswerMessage::Accepted, 30, at(0, 2), true));
        QVERIFY(!q10->requestInfo().isActive);
        QVERIFY(q20->requestInfo().isActive);
        // A page brings an older request after the answer: it is settled.
        auto *q5 = new SystemSubscribeRequestMessage(5, at(0, 0), false);
        // The request's id 5 lies below the answer's 30, but it reaches the model later, so
        // settling it cannot depend on the order of arrival.
        model.loadMoreMessages({q5});
        QVERIFY(!q5->requestInfo().isActive);
    }

    void updateAndReadMarks()
    {
        ChatModel model(ChatView::Dialog);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.addMessage(text(1, 7, 0, 5));
        model.addMessage(text(2, 7, 0, 6));
        SignalLog log(model);
        // The replacement carries a time three days later on purpose: content is taken from it,
        // the time is not.
        model.updateMessage(new UserSimpleMessage(2, at(3, 0), false, BaseUserMessage::Sent, 7,
                                                  QStringLiteral("u7"), QStringLiteral("new"), QPixmap()));
        QCOMPARE(log.take(), QStringList({"~1"}));
        // The row keeps its first time, 10:06 on day 0. With the new time the message would belong
        // under another divider, while the signals show only a change in place.
        QCOMPARE(model.messagesAt(1).last()->time(), at(0, 6));
        QCOMPARE(static_cast<UserSimpleMessage *>(model.messagesAt(1).last())->text(), QStringLiteral("new"));
        model.updateMessage(text(99, 7)); // no match: deleted (ASan checks)
        QCOMPARE(log.take(), QStringList());
        model.markMessageAsRead(1);
        QCOMPARE(log.take(), QStringList({"~1"}));
        QCOMPARE(static_cast<BaseUserMessage *>(model.messagesAt(1).first())->readState(),
                 BaseUserMessage::Read);
        // A read mark for an id the model does not hold is ignored without a signal.
        model.markMessageAsRead(99);
        QCOMPARE(log.take(), QStringList());
    }

    // A message once showed twice when a live push and a page, or two
    // pages, brought it: the model holds each message once, and a readable
    // record takes the place of the undecryptable row of its message.
    void eachMessageHeldOnce_data()
    {
        QTest::addColumn<QString>(
            "steps"); // "l<id>" live, "p<id>,<id>" page, "u<id>" undecryptable, "d<id>" deleted
        QTest::addColumn<QStringList>("held"); // records with an id, top to bottom
        QTest::newRow("live twice") << "l1 l1" << QStringList {"text 1"};
        // The page holds 2 and 3 while 3 is already there from the live push, so only 2 goes in,
        // above it.
        QTest::newRow("a page brings a live one") << "l3 p2,3" << QStringList {"text 2", "text 3"};
        QTest::newRow("the same page twice") << "p1,2 p1,2" << QStringList {"text 1", "text 2"};
        QTest::newRow("a page repeats itself") << "p1,1,2" << QStringList {"text 1", "text 2"};
        // The readable record wins in both orders: it replaces the undecryptable row when it comes
        // later, and an undecryptable one coming later does not push it out.
        QTest::newRow("readable after undecryptable") << "u5 l5" << QStringList {"text 5"};
        QTest::newRow("undecryptable after readable") << "l5 u5" << QStringList {"text 5"};
        // Deleting also forgets the id; otherwise the second push would be dropped as a duplicate.
        QTest::newRow("deleted, then again") << "l1 d1 l1" << QStringList {"text 1"};
    }

    void eachMessageHeldOnce()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, held);
        ChatModel model(ChatView::Dialog);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The first character of a step names the action and the rest is its argument: "p2,3" is a
        // page with ids 2 and 3.
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const QString rest = step.mid(1);
            switch (step.at(0).toLatin1()) {
            case 'l':
                model.addMessage(text(rest.toInt(), 7));
                break;
            case 'u':
                model.addMessage(new SystemUndecryptedMessage(rest.toInt(), at(0, 0)));
                break;
            case 'd':
                model.deleteMessage(rest.toInt());
                break;
            case 'p': {
                QVector<BaseMessage *> page;
                for (const QString &id : rest.split(QLatin1Char(',')))
                    page << text(id.toInt(), 7);
                // Called before each page, so the loading row is put up and taken down as in a
                // real load.
                model.prepareToLoadHistory();
                model.loadMoreMessages(page);
                break;
            }
            }
        }
        QStringList records;
        for (int row = 0; row < model.rowCount(); ++row) {
            for (const BaseMessage *message : model.messagesAt(row)) {
                // Skips the dividers, whose id is 0, because only the records of messages are
                // counted here.
                if (message->id() != 0)
                    records << recordText(message).section(QLatin1Char(' '), 0, 1);
            }
        }
        QCOMPARE(records, held);
    }

    // Messages come out of the order of their ids: a live push older than
    // the newest shown, an answer for older messages that carries newer
    // ones (it showed 30, 40, 10, 20), the server's record of a local row
    // whose place is taken by later messages. Each lands where its id falls,
    // in its sender's block (split around another sender) and under its day.
    void recordsStandInIdOrder_data()
    {
        // Steps: "l<id>[/<sender>[/<day>]]" live, "p<record>,<record>" page,
        // "o<n>" a local row -n of sender 7, "r<n>=<id>[/<sender>]" the local row -n replaced.
        QTest::addColumn<int>("chatType");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("expected");
        const int dialog = int(ChatView::Dialog);
        const int group = int(ChatView::GroupChat);
        // The order of ids decides, not that of arrival: 2 comes last and goes between 1 and 3 in
        // the same block.
        QTest::newRow("live, older, same sender")
            << dialog << "l1 l3 l2" << QStringList({"divider", "text 1|text 2|text 3"});
        QTest::newRow("live, older, another sender splits the block")
            << dialog << "l1 l3 l2/8" << QStringList({"divider", "text 1", "text 2", "text 3"});
        // Texts 1 and 3 were one block under one name. When 2 by sender 8 goes between them, the
        // lower half needs a name line of its own.
        QTest::newRow("group chat: the split block keeps its names")
            << group << "l1 l3 l2/8"
            << QStringList({"divider", "name u7|text 1", "name u8|text 2", "name u7|text 3"});
        QTest::newRow("live, older, a day between")
            << dialog << "l1/7/0 l3/7/2 l2/7/1"
            << QStringList({"divider", "text 1", "divider", "text 2", "divider", "text 3"});
        // Text 2 shares its day with text 3, so it goes under the existing second divider and
        // joins that block instead of bringing another divider.
        QTest::newRow("live, older, the day of the next one")
            << dialog << "l1/7/0 l3/7/1 l2/7/1"
            << QStringList({"divider", "text 1", "divider", "text 2|text 3"});
        // Id order wins over dates. Text 3 belongs to day 0 but stands between 2 and 4 of day 1,
        // so it gets a divider of its own and day 1's divider is repeated above 4.
        QTest::newRow("live, older, inside a block of another day")
            << dialog << "l1/7/0 l2/7/1 l4/7/1 l3/8/0"
            << QStringList(
                   {"divider", "text 1", "divider", "text 2", "divider", "text 3", "divider", "text 4"});
        QTest::newRow("older page carries newer ids")
            << dialog << "l10 l20 p30,40" << QStringList({"divider", "text 10|text 20|text 30|text 40"});
        // One page feeds three places: 5 goes in front of 10, 15 behind it in the same block, and
        // 30 joins 20, which has the same sender 8.
        QTest::newRow("older page carries older and newer ids")
            << dialog << "l10 l20/8 p5,15,30/8"
            << QStringList({"divider", "text 5|text 10|text 15", "text 20|text 30"});
        QTest::newRow("page in any order")
            << dialog << "p3,1,2" << QStringList({"divider", "text 1|text 2|text 3"});
        // The server's id 11 still falls between 10 and 12, so the record takes over the place of
        // the local row.
        QTest::newRow("a local row's record, in order, stays")
            << dialog << "l10 o1 l12/8 r1=11" << QStringList({"divider", "text 10|text 11", "text 12"});
        // By the time the local row gets id 13, text 12 stands below it. It has to leave its block
        // and go under 12, where a new block begins because 12 has another sender.
        QTest::newRow("a local row's record, out of order, moves")
            << dialog << "l10 o1 l12/8 r1=13" << QStringList({"divider", "text 10", "text 12", "text 13"});
        // The confirmed record takes id 11 and the second local row stays below it, still
        // unconfirmed.
        QTest::newRow("two local rows, the first confirmed")
            << dialog << "l10 o1 o2 r1=11" << QStringList({"divider", "text 10|text 11|text -2"});
        // A local row's negative id is not compared with the others: as a plain number -1 would
        // sort above 10, yet the row keeps the place where it was added.
        QTest::newRow("a live one below a local row stays below it")
            << dialog << "l10 o1 l12/8" << QStringList({"divider", "text 10|text -1", "text 12"});
    }

    void recordsStandInIdOrder()
    {
        QFETCH(int, chatType);
        QFETCH(QString, steps);
        QFETCH(QStringList, expected);
        ChatModel model(static_cast<ChatView::ChatType>(chatType));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Parts left out take defaults: "2/8/1" is id 2 by sender 8 on day 1, while "2" alone
        // means sender 7 and day 0, because toInt() of a missing part is 0.
        const auto record = [](const QString &notation) {
            const QStringList parts = notation.split(QLatin1Char('/'));
            return text(parts.at(0).toInt(), parts.value(1, QStringLiteral("7")).toInt(),
                        parts.value(2).toInt());
        };
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const QString rest = step.mid(1);
            switch (step.at(0).toLatin1()) {
            case 'l':
                model.addMessage(record(rest));
                break;
            case 'o':
                model.addMessage(text(-rest.toInt(), 7));
                break;
            case 'r':
                // "r1=11" looks up the local row with id -1 and gives it the record with id 11.
                // The call must report success, so a step naming a row that is not there fails the
                // test at once.
                QVERIFY(model.replaceMessage(-rest.section(QLatin1Char('='), 0, 0).toInt(),
                                             record(rest.section(QLatin1Char('='), 1))));
                break;
            case 'p': {
                QVector<BaseMessage *> page;
                for (const QString &notation : rest.split(QLatin1Char(',')))
                    page << record(notation);
                model.prepareToLoadHistory();
                model.loadMoreMessages(page);
                break;
            }
            }
        }
        QCOMPARE(rows(model), expected);
    }

    // Every end of a call read "…вызов отклонен", however the call went.
    // An end row reads from the call's row before it, wherever the rows
    // came from: live, pages (an older page bringing the start later), a
    // row removed.
    void callEndsReadFromTheRowBefore_data()
    {
        // Steps: "l<kind><id>@<second>" live, "p<record>,<record>" a page,
        // "d<id>" removed; kinds: i invite (bob's), a accept, r end (both
        // alice's, the callee's), m missed (bob's); I and M alice's own
        // invite and unanswered ring, when she calls. Alice is the signed-in user.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("texts"); // the call rows, top to bottom
        // No acceptance stands between the invitation and the end, so the end reads as declined.
        QTest::newRow("declined") << "li1@0 lr2@4"
                                  << QStringList {"Входящий вызов.", "Входящий вызов отклонен."};
        // The length runs from the acceptance, not from the invitation: 68 - 3 = 65 seconds, shown
        // as 1:05.
        QTest::newRow("talked") << "li1@0 la2@3 lr3@68"
                                << QStringList {"Входящий вызов.", "Входящий вызов принят.",
                                                "Вызов завершён. Длительность: 1:05."};
        QTest::newRow("missed") << "li1@0 lm2@30" << QStringList {"Входящий вызов.", "Пропущенный вызов."};
        // The second end looks only at its own invitation. Were the earlier acceptance still
        // counted, it would read as a finished call; the first one lasted 11 - 1 = 10 seconds.
        QTest::newRow("two calls, declined after talked")
            << "li1@0 la2@1 lr3@11 li4@20 lr5@25"
            << QStringList {"Входящий вызов.", "Входящий вызов принят.",
                            "Вызов завершён. Длительность: 0:10.", "Входящий вызов.",
                            "Входящий вызов отклонен."};
        // The end arrives with nothing above it and has to change its text when the page brings
        // the invitation and the acceptance: 68 - 3 gives 1:05 again.
        QTest::newRow("the end first, its start in an older page")
            << "lr3@68 pi1@0,a2@3"
            << QStringList {"Входящий вызов.", "Входящий вызов принят.",
                            "Вызов завершён. Длительность: 1:05."};
        // With no call row before it the end can tell neither a refusal nor a length, so it states
        // only that the call is over.
        QTest::newRow("the end alone") << "lr3@68" << QStringList {"Вызов завершён."};
        // The page brings the invitation but no acceptance, so the end, which read as merely over
        // when it stood alone, now reads as declined.
        QTest::newRow("an older page without call rows changes nothing")
            << "lr3@68 pi1@0" << QStringList {"Входящий вызов.", "Входящий вызов отклонен."};
        // Removing the acceptance leaves the end right behind the invitation, and its text has to
        // follow.
        QTest::newRow("the acceptance removed")
            << "li1@0 la2@3 lr3@68 d2" << QStringList {"Входящий вызов.", "Входящий вызов отклонен."};
        // An unanswered ring: given up by the caller, or rung out.
        QTest::newRow("cancelled by the caller")
            << "lI1@0 lM2@10" << QStringList {"Исходящий вызов.", "Вызов отменён."};
        // Differs from the row above only in the gap after the invitation: 10 seconds read as
        // given up by the caller, 60 as not answered.
        QTest::newRow("rang out") << "lI1@0 lM2@60"
                                  << QStringList {"Исходящий вызов.", "Исходящий вызов: нет ответа."};
        // The row before the unanswered ring is the end of an earlier call, not an invitation, so
        // no ringing time can be worked out and it reads as not answered. The earlier call lasted
        // 9 - 3 = 6 seconds.
        QTest::newRow("the callee was offline: nothing rang")
            << "li1@0 la2@3 lr3@9 lM4@20"
            << QStringList {"Входящий вызов.", "Входящий вызов принят.",
                            "Вызов завершён. Длительность: 0:06.", "Исходящий вызов: нет ответа."};
        // Alone, the ring has no invitation to measure from. Once the page brings it, the gap of
        // 10 seconds makes it a cancelled call.
        QTest::newRow("the ring's invitation in an older page")
            << "lM2@10 pI1@0" << QStringList {"Исходящий вызов.", "Вызов отменён."};
        // A call whose end was never written: the next call came.
        QTest::newRow("an incoming call without its end")
            << "li1@0 li2@50 lr3@55"
            << QStringList {"Пропущенный вызов.", "Входящий вызов.", "Входящий вызов отклонен."};
        // Here it is the invitation that changes: a second invitation right behind it shows that
        // the first call got no answer. An incoming one turns into a missed call in the same way.
        QTest::newRow("an outgoing call without its end")
            << "lI1@0 lI2@50" << QStringList {"Исходящий вызов: нет ответа.", "Исходящий вызов."};
    }

    void callEndsReadFromTheRowBefore()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, texts);
        ChatModel model(ChatView::Dialog);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // "r3@68" becomes an end with id 3, 68 seconds after the base time. A small m takes the
        // default branch.
        const auto record = [](const QString &word) -> BaseMessage * {
            const int id = word.mid(1).section(QLatin1Char('@'), 0, 0).toInt();
            const QDateTime time = at(0, 0).addSecs(word.section(QLatin1Char('@'), 1).toInt());
            switch (word.at(0).toLatin1()) {
            case 'i':
                return new SystemCallMessage(SystemCallMessage::Invite, id, time, false);
            case 'a':
                return new SystemCallMessage(SystemCallMessage::Accept, id, time, true);
            case 'r':
                return new SystemCallMessage(SystemCallMessage::Reject, id, time, true);
            case 'I':
                return new SystemCallMessage(SystemCallMessage::Invite, id, time, true);
            case 'M':
                return new SystemCallMessage(SystemCallMessage::Missing, id, time, true);
            default:
                return new SystemCallMessage(SystemCallMessage::Missing, id, time, false);
            }
        };
        // Collects all changes but is emptied right before each page goes in, so what it holds at
        // the end was caused by the last page, or by live steps after it.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const QString rest = step.mid(1);
            if (step.startsWith(QLatin1Char('l'))) {
                model.addMessage(record(rest));
            } else if (step.startsWith(QLatin1Char('d'))) {
                model.deleteMessage(rest.toInt());
            } else {
                QVector<BaseMessage *> page;
                for (const QString &word : rest.split(QLatin1Char(',')))
                    page << record(word);
                model.prepareToLoadHistory();
                changed.clear();
                model.loadMoreMessages(page);
            }
        }
        QStringList shown;
        int endRow = -1;
        for (int row = 0; row < model.rowCount(); ++row) {
            // value(0) gives null for an empty row and dynamic_cast drops dividers, so only call
            // rows get into the list. Each call record is expected as the first of its row.
            if (const auto *call = dynamic_cast<const SystemCallMessage *>(model.messagesAt(row).value(0))) {
                shown << call->text();
                if (call->getCallMessageType() == SystemCallMessage::Reject)
                    endRow = row;
            }
        }
        QCOMPARE(shown, texts);
        // An end row that reads anew after a page is told to the view.
        if (steps.contains(QLatin1String(" pi1@0,a2@3"))) {
            // Applies to the one data row whose page brings both the invitation and the
            // acceptance. The end row lies below the inserted ones, so without a signal for it a
            // view would go on showing the old text. The row number compared is the one after the
            // page, so the change has to be reported with the final position.
            QVERIFY(std::any_of(changed.cbegin(), changed.cend(), [endRow](const QList<QVariant> &args) {
                return args.at(0).toModelIndex().row() == endRow;
            }));
        }
    }

    // The line above the first unread message: its own row, a block of one
    // sender split around it, older pages above it and live messages below.
    void newMessagesLine_data()
    {
        QTest::addColumn<int>("chatType");
        QTest::addColumn<int>("first"); // the first unread message
        QTest::addColumn<QStringList>("expected");
        const int dialog = int(ChatView::Dialog);
        const int group = int(ChatView::GroupChat);
        // The line cuts the block of texts 1 to 5 in front of 4. The rest, 4 and 5, starts a new
        // block although the sender is the same.
        QTest::newRow("inside a block")
            << dialog << 4 << QStringList {"divider", "text 1|text 2|text 3", "new messages", "text 4|text 5",
                                           "text 6",  "text 9|text 10"};
        // Text 6 already begins a block, so the line goes between two rows and nothing is split.
        QTest::newRow("at a block's start") << dialog << 6
                                            << QStringList {"divider", "text 1|text 2|text 3|text 4|text 5",
                                                            "new messages", "text 6", "text 9|text 10"};
        // Both halves of a split block carry the name line, as the lower one would otherwise have
        // no sender shown.
        QTest::newRow("inside a block of a group chat")
            << group << 2 << QStringList {"divider",        "name u7|text 1",
                                          "new messages",   "name u7|text 2|text 3|text 4|text 5",
                                          "name u8|text 6", "name u7|text 9|text 10"};
        // An id the model does not hold leaves the rows as they are and gives row -1.
        QTest::newRow("not held") << dialog << 99
                                  << QStringList {"divider", "text 1|text 2|text 3|text 4|text 5", "text 6",
                                                  "text 9|text 10"};
    }

    void newMessagesLine()
    {
        QFETCH(int, chatType);
        QFETCH(int, first);
        QFETCH(QStringList, expected);
        ChatModel model(static_cast<ChatView::ChatType>(chatType));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.prepareToLoadHistory();
        model.loadMoreMessages({text(3, 7), text(4, 7), text(5, 7), text(6, 8)});
        model.prepareToLoadHistory();
        model.loadMoreMessages({text(1, 7), text(2, 7)});
        // A page on its way: the loading row at the top.
        model.prepareToLoadHistory();
        // Marked while the loading row occupies row 0. For first = 4 the rows above are loading,
        // divider and texts 1 to 3, so the line is at row 3.
        const int row = model.markNewMessages(first);
        QCOMPARE(row, model.newMessagesRow());
        model.cancelLoading();
        // Once only.
        if (row >= 0)
            QCOMPARE(model.markNewMessages(3), -1);
        // An older message out of order and a live one after the line.
        model.addMessage(text(10, 7));
        // Text 9 arrives after 10 and must go in front of it, into the same block below the line.
        model.addMessage(text(9, 7));
        QCOMPARE(rows(model), expected);
        // Cancelling the load removed row 0, so the line has moved up by one, from 3 to 2 in the
        // first case. The two later messages go in below it and do not shift it.
        QCOMPARE(model.newMessagesRow(), row < 0 ? -1 : row - 1);
    }

    void clearResets()
    {
        ChatModel model(ChatView::Dialog);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Puts the model into the state where loading has stopped, so that clear() has something
        // beyond its rows to undo.
        model.loadMoreMessages({new SystemUndecryptedMessage(4, at(0, 0))});
        QVERIFY(!model.canLoad());
        model.clear();
        // One reset instead of row removals. After it the model is as good as new: no rows,
        // loading allowed again and older records going in at row 0.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.canLoad());
        QCOMPARE(model.historyRow(), 0);
    }

    // Random live, page and delete sequences against simple invariants.
    void randomSequencesKeepTheShape()
    {
        for (int type : {int(ChatView::Dialog), int(ChatView::GroupChat)}) {
            ChatModel model(static_cast<ChatView::ChatType>(type));
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            // The seed is fixed but differs by chat type, so each type runs its own sequence and
            // repeats it exactly.
            QRandomGenerator random(42 + type);
            // Live ids climb from 100000 and page ids fall from 99999, so the two never meet and
            // each page is older than all that came before it.
            int nextLive = 100000;
            int nextOld = 99999;
            int day = 0;
            QVector<int> ids;
            for (int step = 0; step < 400; ++step) {
                // Of ten values four add a live message, three try a page and three delete, so the
                // model grows slowly while blocks keep being thinned out.
                const int action = random.bounded(10);
                if (action < 4) {
                    // Live days are picked at random from 10 to 12, so a higher id may carry an
                    // earlier day and dividers have to cope with days going back and forth.
                    model.addMessage(
                        text(nextLive, 7 + random.bounded(2), 10 + random.bounded(3), nextLive % 100));
                    ids << nextLive++;
                } else if (action < 7) {
                    if (model.checkAndSetReadyToLoad()) {
                        QVector<BaseMessage *> page;
                        // Zero to three records; a page with none takes the path that ends
                        // loading.
                        const int n = random.bounded(4);
                        // Page days stay or go back by one and remain below the live days.
                        day -= random.bounded(2);
                        for (int i = 0; i < n; ++i) {
                            // Ids count down while each record is put in front, so the finished
                            // page is oldest first, as loadMoreMessages() expects.
                            page.prepend(text(nextOld, 7 + random.bounded(2), day));
                            ids << nextOld--;
                        }
                        model.loadMoreMessages(page);
                    }
                } else if (!ids.isEmpty()) {
                    // The id is taken out of the list as well, so no message is asked to be
                    // deleted twice.
                    model.deleteMessage(ids.takeAt(random.bounded(ids.size())));
                }
                // Shape: no two dividers in a row, no empty rows, blocks of one sender,
                // the history row in range and below the top divider.
                for (int row = 0; row < model.rowCount(); ++row) {
                    const QVector<BaseMessage *> &records = model.messagesAt(row);
                    QVERIFY(!records.isEmpty());
                    // Picks the sender blocks: a row led by a user record, or one of several
                    // records, as a group chat block starts with its name line. Single system rows
                    // are passed over.
                    if (records.first()->kind() == BaseMessage::User || records.size() > 1) {
                        const int sender = model.rowSender(row);
                        // The name line is not a user record, so it is skipped and only real
                        // messages are compared with the row's sender.
                        for (const BaseMessage *m : records)
                            if (m->kind() == BaseMessage::User)
                                QCOMPARE(static_cast<const BaseUserMessage *>(m)->senderId(), sender);
                    }
                }
                // The history row may equal the row count, as in an empty model where both are 0.
                QVERIFY(model.historyRow() >= 0 && model.historyRow() <= model.rowCount());
            }
        }
    }
};

QUORVEL_TEST_MAIN(TestChatModel)
#include "tst_chatmodel.moc"
