// The history's item list (what the keyboard and screen readers walk) follows
// the model change by change: after every insert, removal, split, move,
// update, read mark, loading row and reset it says what a walk of the model
// from scratch says, and the item interfaces asked for before a change stay
// with their messages (or answer nothing once their message left).

#include "AccessibleEvents.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "HistoryCursor.h"
#include "HistoryItems.h"
#include "Parameters.h"
#include "SystemChatUpdateMessage.h"
#include "SystemUndecryptedMessage.h"
#include "SystemUserNameMessage.h"
#include "TestRunner.h"
#include "UserSimpleMessage.h"

#include <QRandomGenerator>
#include <QtTest>

// Names differ from the other tests of the folder: they are compiled in one batch.
namespace {

constexpr int kOwner = 1;
const QDate kItemsDay(2024, 3, 5);

QDateTime stamp(int day, int minute)
{
    return QDateTime(kItemsDay.addDays(day), QTime(10, 0).addSecs(minute * 60));
}

BaseMessage *textRecord(int id, int sender, int day = 0, int minute = 0, const QString &body = QString())
{
    return new UserSimpleMessage(id, stamp(day, minute), false, BaseUserMessage::Sent, sender,
                                 QStringLiteral("u%1").arg(sender),
                                 body.isEmpty() ? QStringLiteral("m%1").arg(id) : body, QPixmap());
}

bool isNameRecord(const BaseMessage *record)
{
    return record->kind() == BaseMessage::System
        && static_cast<const BaseSystemMessage *>(record)->systemType() == BaseSystemMessage::UserName;
}

// An item as a walk of the model finds it.
struct WalkedItem
{
    BaseMessage *record;
    int row;
    int place;
};

QVector<WalkedItem> walkModel(const ChatModel &model)
{
    QVector<WalkedItem> items;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVector<BaseMessage *> &records = model.messagesAt(row);
        for (int place = 0; place < records.size(); ++place)
            if (!isNameRecord(records[place]))
                items.append({records[place], row, place});
    }
    return items;
}

// An interface asked for before a change, with its message's id then.
struct AskedInterface
{
    QAccessibleInterface *iface;
    const BaseMessage *record;
    int id;
};

class ModelScript
{
public:
    ModelScript(ChatModel &model)
        : m_model(model)
    {
    }

    // "l<id>[/<sender>[/<day>]]" live, "p<record>,..." a page, "o<n>" local row -n,
    // "r<n>=<record>" local row -n replaced, "u<id>" updated, "m<id>" read mark,
    // "d<id>" deleted, "n<id>" undecryptable, "s<id>" an event row, "L" loading row,
    // "C" loading cancelled, "X" cleared.
    void run(const QString &step)
    {
        const QString rest = step.mid(1);
        switch (step.at(0).toLatin1()) {
        case 'l':
            m_model.addMessage(record(rest));
            break;
        case 'o':
            m_model.addMessage(textRecord(-rest.toInt(), 7));
            break;
        case 'r':
            m_model.replaceMessage(-rest.section(QLatin1Char('='), 0, 0).toInt(),
                                   record(rest.section(QLatin1Char('='), 1)));
            break;
        case 'u':
            m_model.updateMessage(textRecord(rest.toInt(), 7, 0, 0, QStringLiteral("edited")));
            break;
        case 'm':
            m_model.markMessageAsRead(rest.toInt());
            break;
        case 'd':
            m_model.deleteMessage(rest.toInt());
            break;
        case 'n':
            m_model.addMessage(new SystemUndecryptedMessage(rest.toInt(), stamp(0, 0)));
            break;
        case 's':
            m_model.addMessage(new SystemChatUpdateMessage(rest.toInt(), stamp(0, 30)));
            break;
        case 'p': {
            QVector<BaseMessage *> page;
            for (const QString &notation : rest.split(QLatin1Char(',')))
                page << record(notation);
            m_model.prepareToLoadHistory();
            m_model.loadMoreMessages(page);
            break;
        }
        case 'L':
            m_model.prepareToLoadHistory();
            break;
        case 'C':
            m_model.cancelLoading();
            break;
        case 'X':
            m_model.clear();
            break;
        default:
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

private:
    static BaseMessage *record(const QString &notation)
    {
        const QStringList parts = notation.split(QLatin1Char('/'));
        return textRecord(parts.at(0).toInt(), parts.value(1, QStringLiteral("7")).toInt(),
                          parts.value(2).toInt());
    }

    ChatModel &m_model;
};

// Every item of the list against the walk: count, record, place, index.
void compareWithWalk(HistoryItems *items, const ChatModel &model, const QString &after)
{
    const QVector<WalkedItem> expected = walkModel(model);
    const QByteArray where = after.toUtf8();
    QVERIFY2(items->count() == expected.size(),
             where + ": " + QByteArray::number(items->count()) + " items, "
                 + QByteArray::number(expected.size()) + " expected");
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(items->recordAt(i) == expected[i].record, where + ": item " + QByteArray::number(i));
        QVERIFY2(items->rowOf(i) == expected[i].row, where + ": row of item " + QByteArray::number(i));
        QVERIFY2(items->placeInRow(i) == expected[i].place,
                 where + ": place of item " + QByteArray::number(i));
        QVERIFY2(items->indexOf(expected[i].record) == i, where + ": index of item " + QByteArray::number(i));
        QVERIFY(items->holds(expected[i].record));
    }
    QVERIFY(!items->recordAt(-1));
    QVERIFY(!items->recordAt(expected.size()));
    QCOMPARE(items->rowOf(expected.size()), -1);
    // Name lines are no items.
    for (int row = 0; row < model.rowCount(); ++row)
        for (const BaseMessage *record : model.messagesAt(row))
            if (isNameRecord(record))
                QVERIFY2(!items->holds(record) && items->indexOf(record) == -1, where);
}

// What a screen reader holds: an interface for every item.
QVector<AskedInterface> askForAll(ChatView &view)
{
    QVector<AskedInterface> asked;
    HistoryItems *items = view.cursor()->items();
    for (int i = 0; i < items->count(); ++i) {
        BaseMessage *record = items->recordAt(i);
        asked.append({view.cursor()->itemInterface(record), record, record->id()});
    }
    return asked;
}

// After a change: an interface answers for its message while the list holds
// it, at its new index, and answers nothing once it left.
void checkAsked(ChatView &view, const QVector<AskedInterface> &asked, const QString &after)
{
    const QByteArray where = after.toUtf8();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view.cursor());
    const QVector<WalkedItem> now = walkModel(*view.model());
    for (const AskedInterface &old : asked) {
        bool held = false;
        for (const WalkedItem &item : now) {
            // A numbered message that is still there (a record at the same
            // address with the same id is the same record: the model makes
            // a new record before it deletes the one it replaces).
            if (item.record == old.record && old.id != 0 && item.record->id() == old.id)
                held = true;
        }
        if (held) {
            QVERIFY2(old.iface->isValid(), where + ": message " + QByteArray::number(old.id));
            QCOMPARE(list->indexOfChild(old.iface), view.cursor()->items()->indexOf(old.record));
            QCOMPARE(list->child(list->indexOfChild(old.iface)), old.iface);
        }
        if (old.iface->isValid()) {
            const int index = list->indexOfChild(old.iface);
            QVERIFY2(index >= 0 && index < now.size(), where);
            QVERIFY2(now[index].record == old.record, where);
        } else {
            QCOMPARE(old.iface->text(QAccessible::Name), QString());
            QCOMPARE(list->indexOfChild(old.iface), -1);
        }
    }
}

} // namespace

class TestHistoryItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QuorvelSettings::Parameters::getInstance()->setId(kOwner);
        // As with a screen reader listening.
        AccessibleEvents::listen();
    }
    void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }

    void itemsFollowTheModel_data()
    {
        QTest::addColumn<int>("chatType");
        QTest::addColumn<QString>("steps");
        const int dialog = int(ChatView::Dialog);
        const int group = int(ChatView::GroupChat);
        QTest::newRow("live: blocks, senders and days") << dialog << "l1 l2 l3/8 l4/8/1 l5/7/1";
        QTest::newRow("group: name lines are no items") << group << "l1 l2 l3/8 l4 l5/8/1";
        QTest::newRow("pages into the top block") << group << "l10 p8,9 p6,7/8 p5/8 p1,2,3,4/8/-1";
        QTest::newRow("an older live message splits a block") << group << "l1 l3 l4 l2/8";
        QTest::newRow("an older live message on another day") << dialog << "l1/7/0 l2/7/1 l4/7/1 l3/8/0";
        QTest::newRow("a local row confirmed in its place and out of it")
            << group << "l10 o1 o2 l12/8 r1=11 r2=13";
        QTest::newRow("updates and read marks") << group << "l1 l2 l3/8 u2 m1 m2 m3 u1";
        QTest::newRow("deletions take rows and dividers") << group << "l1 l2/8 l3 l4/8/1 d2 d4 d1 d3";
        QTest::newRow("loading row, cancelled and answered") << dialog << "l5 L C L p3,4 L p1,2";
        QTest::newRow("an undecryptable message becomes readable") << dialog << "l1 n5 l6 l5";
        QTest::newRow("event rows between blocks") << group << "l1 s2 l3 d3 s4";
        QTest::newRow("cleared and filled again") << group << "l1 l2/8 X l3 p1,2";
    }

    void itemsFollowTheModel()
    {
        QFETCH(int, chatType);
        QFETCH(QString, steps);
        const auto type = static_cast<ChatView::ChatType>(chatType);
        ChatModel model(type);
        ChatView view(kOwner, type, &model);
        view.resize(600, 400);
        HistoryItems *items = view.cursor()->items();
        ModelScript script(model);
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const QVector<AskedInterface> asked = askForAll(view);
            script.run(step);
            compareWithWalk(items, model, step);
            checkAsked(view, asked, step);
            // What left is dropped after the model's operation.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            for (const AskedInterface &old : asked)
                if (!items->holds(old.record))
                    QVERIFY(!items->keepsInterfaceOf(old.record));
        }
    }

    // Long random sequences of every change the model makes, in both kinds
    // of history, each step checked against a fresh walk.
    void randomChangesMatchAFreshWalk()
    {
        for (int type : {int(ChatView::Dialog), int(ChatView::GroupChat)}) {
            ChatModel model(static_cast<ChatView::ChatType>(type));
            ChatView view(kOwner, static_cast<ChatView::ChatType>(type), &model);
            view.resize(600, 400);
            HistoryItems *items = view.cursor()->items();
            ModelScript script(model);
            QRandomGenerator random(7 + type);
            int nextLive = 1000;
            int nextOld = 999;
            int nextLocal = 1;
            QVector<int> ids;
            QVector<int> locals;
            for (int step = 0; step < 1200; ++step) {
                const int action = random.bounded(100);
                const QString sender = QString::number(7 + random.bounded(2));
                QString change;
                if (action < 25) {
                    change
                        = QStringLiteral("l%1/%2/%3").arg(nextLive).arg(sender).arg(10 + random.bounded(2));
                    ids << nextLive++;
                } else if (action < 40) {
                    QStringList page;
                    for (int i = random.bounded(4); i > 0; --i) {
                        page.prepend(QStringLiteral("%1/%2/%3").arg(nextOld).arg(sender).arg(5 - step / 200));
                        ids << nextOld--;
                    }
                    if (!page.isEmpty())
                        change = QLatin1Char('p') + page.join(QLatin1Char(','));
                } else if (action < 48 && !ids.isEmpty()) {
                    // An older live message: to its place among the held ones.
                    const int id = ids.at(random.bounded(ids.size())) + 1;
                    if (!ids.contains(id)) {
                        change = QStringLiteral("l%1/%2/10").arg(id).arg(sender);
                        ids << id;
                    }
                } else if (action < 55) {
                    change = QStringLiteral("o%1").arg(nextLocal);
                    locals << nextLocal++;
                } else if (action < 62 && !locals.isEmpty()) {
                    const int local = locals.takeAt(random.bounded(locals.size()));
                    change = QStringLiteral("r%1=%2/%3/11").arg(local).arg(nextLive).arg(sender);
                    ids << nextLive++;
                } else if (action < 70 && !ids.isEmpty()) {
                    change = QStringLiteral("u%1").arg(ids.at(random.bounded(ids.size())));
                } else if (action < 78 && !ids.isEmpty()) {
                    change = QStringLiteral("m%1").arg(ids.at(random.bounded(ids.size())));
                } else if (action < 92 && !ids.isEmpty()) {
                    change = QStringLiteral("d%1").arg(ids.takeAt(random.bounded(ids.size())));
                } else if (action < 95) {
                    change = QStringLiteral("L");
                } else if (action < 98) {
                    change = QStringLiteral("C");
                } else if (action < 99) {
                    change = QStringLiteral("s%1").arg(nextLive++);
                } else {
                    change = QStringLiteral("X");
                    ids.clear();
                    locals.clear();
                }
                if (change.isEmpty())
                    continue;
                // A screen reader asks now and then, so that interfaces exist.
                const QVector<AskedInterface> asked
                    = step % 10 == 0 ? askForAll(view) : QVector<AskedInterface>();
                script.run(change);
                compareWithWalk(items, model, QStringLiteral("step %1: %2").arg(step).arg(change));
                if (QTest::currentTestFailed())
                    return;
                checkAsked(view, asked, change);
                QCoreApplication::sendPostedEvents();
            }
        }
    }
};

QUORVEL_TEST_MAIN(TestHistoryItems)
#include "tst_history_items.moc"
