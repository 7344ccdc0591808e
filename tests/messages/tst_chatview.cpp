#include "BlockEditorWidget.h"
#include "BubbleTextRows.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ContentsWidget.h"
#include "FileLoader.h"
#include "FoundMessageMark.h"
#include "HistoryCursor.h"
#include "MessageWidget.h"
#include "Parameters.h"
#include "QZKLabel.h"
#include "RowBuildPacer.h"
#include "SystemCallMessage.h"
#include "SystemChatUpdateMessage.h"
#include "SystemContactDeleteMessage.h"
#include "SystemContactUpdateMessage.h"
#include "SystemGkRequestMessage.h"
#include "SystemGkSentMessage.h"
#include "SystemSubscribeAnswerMessage.h"
#include "SystemSubscribeRequestMessage.h"
#include "SystemUndecryptedMessage.h"
#include "TestRunner.h"
#include "TextBubble.h"
#include "TextScale.h"
#include "UnknownMessage.h"
#include "UserFileMessage.h"
#include "UserSdMessage.h"
#include "UserSimpleMessage.h"
#include "ZK_User.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {

const QDate kViewDay(2024, 3, 5);

BaseMessage *viewText(int id, int sender, int day = 0, int lines = 1)
{
    QStringList body;
    for (int i = 0; i < lines; ++i)
        body << QStringLiteral("line %1 of message %2").arg(i).arg(id);
    return new UserSimpleMessage(id, QDateTime(kViewDay.addDays(day), QTime(9, 0)), false,
                                 BaseUserMessage::Sent, sender, QStringLiteral("User %1").arg(sender),
                                 body.join(QLatin1Char('\n')), QPixmap());
}

// The rows a brute-force walk finds touching the window.
QList<int> expectedLiveRows(const ContentsWidget &contents)
{
    QList<int> rows;
    const SizeHintsController &hints = contents.sizeHints();
    int top = 0;
    for (int row = 0; row < hints.size(); ++row) {
        const int bottom = top + hints.itemHeight(row);
        if (bottom >= contents.visibleTop() && top <= contents.visibleBottom())
            rows << row;
        top = bottom + SizeHintsController::kGap;
    }
    return rows;
}

// Counts the bubble blocks put under a widget.
class ChatViewBlockCounter : public QObject
{
public:
    int built = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded
            && qobject_cast<BlockEditorWidget *>(static_cast<QChildEvent *>(event)->child()))
            ++built;
        return QObject::eventFilter(watched, event);
    }
};

// Counts the message rows put under any widget of the application.
class ChatViewRowCounter : public QObject
{
public:
    int rows = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded
            && qobject_cast<MessageWidget *>(static_cast<QChildEvent *>(event)->child()))
            ++rows;
        return QObject::eventFilter(watched, event);
    }
};

void wheel(QWidget *target, int delta)
{
    QWheelEvent event(QPointF(10, 10), QPointF(target->mapToGlobal(QPoint(10, 10))), QPoint(0, 0),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class TestChatView : public QObject
{
    Q_OBJECT

private:
    void checkLiveRows(ChatView &view, ChatModel &model)
    {
        ContentsWidget *contents = view.contents();
        QCOMPARE(contents->sizeHints().size(), model.rowCount());
        QCOMPARE(contents->liveWidgets().keys(), expectedLiveRows(*contents));
        for (auto it = contents->liveWidgets().cbegin(); it != contents->liveWidgets().cend(); ++it) {
            QCOMPARE(it.value()->y(),
                     contents->contentsRect().top() + contents->sizeHints().itemY(it.key())
                         - contents->offset());
            QVERIFY(it.value()->isVisibleTo(contents));
        }
    }

    // The live blocks have built what the window shows (over a few turns
    // where a turn's budget ran out).
    static bool windowBuilt(ContentsWidget &contents)
    {
        for (QWidget *live : contents.liveWidgets())
            if (auto *block = qobject_cast<BlockEditorWidget *>(live); block && block->isBuilding())
                return false;
        return true;
    }

    // The children a live block has built are those touching the window,
    // stacked without gaps.
    void checkBuiltChildren(ContentsWidget &contents)
    {
        for (QWidget *live : contents.liveWidgets()) {
            auto *block = qobject_cast<BlockEditorWidget *>(live);
            if (!block)
                continue;
            const int top = -block->y();
            const int bottom = contents.height() - block->y();
            QList<QWidget *> kids;
            for (QWidget *kid : block->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                if (!kid->isHidden())
                    kids << kid;
            std::sort(kids.begin(), kids.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
            QCOMPARE(kids.size(), block->builtChildren());
            QVERIFY(!kids.isEmpty());
            for (int i = 0; i < kids.size(); ++i) {
                QVERIFY(kids[i]->y() + kids[i]->height() >= top && kids[i]->y() <= bottom);
                if (i > 0)
                    QCOMPARE(kids[i]->y(), kids[i - 1]->y() + kids[i - 1]->height() + 4);
            }
            // The neighbours outside the built run do not touch the window.
            QVERIFY(kids.first()->y() - 4 < top || kids.first()->y() == 6);
            QVERIFY(kids.last()->y() + kids.last()->height() + 4 > bottom
                    || kids.last()->y() + kids.last()->height() + 6 == block->sizeHint().height());
        }
    }

private Q_SLOTS:
    void initTestCase() { QuorvelSettings::Parameters::getInstance()->setId(1); }

    // When the connection banner took room above the history, the newest
    // rows (an own text just sent among them) slid out of sight until it
    // went. A view at its bottom stays at its bottom when it gets shorter
    // or taller; one scrolled up keeps its place.
    void bottomStaysInSightAcrossResizes_data()
    {
        QTest::addColumn<bool>("atBottom");
        QTest::addColumn<int>("newHeight");
        QTest::newRow("at the bottom, a banner above") << true << 520;
        QTest::newRow("at the bottom, much shorter") << true << 200;
        QTest::newRow("at the bottom, taller") << true << 700;
        QTest::newRow("scrolled up, a banner above") << false << 520;
    }

    void bottomStaysInSightAcrossResizes()
    {
        QFETCH(bool, atBottom);
        QFETCH(int, newHeight);
        ChatModel model(ChatView::Dialog);
        ChatView view(2, ChatView::Dialog, &model);
        view.resize(600, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QDateTime time = QDateTime::currentDateTime();
        for (int i = 1; i <= 40; ++i)
            view.addMessage(new UserSimpleMessage(i, time, false, BaseUserMessage::Sent, i % 2 ? 1 : 2,
                                                  QStringLiteral("x"), QStringLiteral("text %1").arg(i),
                                                  QPixmap()));
        QScrollBar *bar = view.scrollBar();
        QTRY_VERIFY(bar->isVisible() && bar->value() == bar->maximum() && bar->maximum() > 0);
        if (!atBottom)
            bar->setValue(bar->maximum() / 2);
        const int before = bar->value();

        view.resize(600, newHeight);
        QCoreApplication::processEvents();
        if (atBottom)
            QCOMPARE(bar->value(), bar->maximum());
        else
            QCOMPARE(bar->value(), before);
    }

    // A download's failure text grew the newest bubble of a view at its
    // bottom and the view stayed where it was: the text was half hidden
    // until the person scrolled. A view that showed its bottom keeps showing
    // it whenever a row grows; one scrolled up keeps its place.
    void bottomFollowedWhenARowGrows_data()
    {
        QTest::addColumn<QString>("growth");
        QTest::addColumn<int>("earlier"); // texts above the file row
        QTest::addColumn<bool>("scrolledUp");
        for (const QString &growth :
             {QStringLiteral("failure"), QStringLiteral("replaced"), QStringLiteral("updated")}) {
            QTest::newRow(qPrintable(growth + ", at the bottom")) << growth << 40 << false;
            QTest::newRow(qPrintable(growth + ", scrolled up")) << growth << 40 << true;
        }
        // Every row was in view; the grown one passes the bottom edge.
        QTest::newRow("failure, all rows in view") << QStringLiteral("failure") << 2 << false;
        QTest::newRow("replaced, all rows in view") << QStringLiteral("replaced") << 2 << false;
    }

    void bottomFollowedWhenARowGrows()
    {
        QFETCH(QString, growth);
        QFETCH(int, earlier);
        QFETCH(bool, scrolledUp);
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (int id = 1; id <= earlier; ++id)
            view.addMessage(viewText(id, 1));
        auto *file = new UserFileMessage(
            nullptr, QDateTime(kViewDay, QTime(10, 0)), false, 2, QStringLiteral("User 2"),
            UserFileMessage::FileInfo {QStringLiteral("report.pdf"), 734003, "k", 1}, earlier + 1, QPixmap());
        view.addMessage(file);
        view.addMessage(viewText(earlier + 2, 2));
        QCoreApplication::processEvents();
        QScrollBar *bar = view.scrollBar();
        ContentsWidget *contents = view.contents();
        const int last = model.rowCount() - 1;
        const int rowHeight = contents->sizeHints().itemHeight(last);
        QVERIFY(bar->value() == bar->maximum());
        QCOMPARE(bar->isVisible(), earlier > 10);
        // A little up: the last row is still in view, its bottom is not.
        if (scrolledUp)
            bar->setValue(bar->maximum() - 20);
        const int before = bar->value();

        if (growth == QLatin1String("failure")) {
            Q_EMIT file->loader()->sgInternalError(FileLoader::FileProcessingFailed);
        } else {
            const int id = earlier + 2;
            BaseMessage *longer = viewText(id, 2, 0, 12);
            if (growth == QLatin1String("replaced"))
                QVERIFY(model.replaceMessage(id, longer));
            else
                view.updateMessage(longer);
        }
        // The row grows once its widget is built and says so (a page's
        // rows may still be being built over a few turns).
        QTRY_VERIFY_WITH_TIMEOUT(contents->sizeHints().itemHeight(last) > rowHeight, QuorvelTest::kEventWait);
        QVERIFY(bar->isVisible());
        if (scrolledUp) {
            QCOMPARE(bar->value(), before);
            return;
        }
        QCOMPARE(bar->value(), bar->maximum());
        QWidget *shown = contents->liveWidget(last);
        QVERIFY(shown && shown->isVisible());
        QVERIFY2(shown->geometry().bottom() < contents->height(),
                 qPrintable(QStringLiteral("row ends at %1 of %2")
                                .arg(shown->geometry().bottom())
                                .arg(contents->height())));
    }

    void screens()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(600, 400);
        view.show();
        QCOMPARE(view.loadingScreenState(), ChatView::Loading);
        model.loadMoreMessages({});
        model.clear();
        view.addMessage(viewText(1, 2));
        QCOMPARE(view.loadingScreenState(), ChatView::Loaded);
        model.deleteMessage(1);
        QCOMPARE(view.loadingScreenState(), ChatView::Empty);
        QVERIFY(!view.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(view.pictureLabel()->pixmap(Qt::ReturnByValue).width() <= 300);
        // Reopened with a cleared history: the next change shows the loader
        // whatever its height, the one after it the history.
        model.clear();
        view.returnVirginity();
        model.prepareToLoadHistory();
        QCOMPARE(view.loadingScreenState(), ChatView::Loading);
        view.loadMoreMessages({viewText(2, 2)});
        QCOMPARE(view.loadingScreenState(), ChatView::Loaded);
    }

    // Random operations; after each the live rows are exactly those a brute-force walk finds.
    void liveRowsFollowTheWindow()
    {
        for (int type : {int(ChatView::Dialog), int(ChatView::GroupChat)}) {
            ChatModel model(static_cast<ChatView::ChatType>(type));
            ChatView view(1, static_cast<ChatView::ChatType>(type), &model);
            view.resize(700, 500);
            view.show();
            QRandomGenerator random(11 + type);
            int nextLive = 1000;
            int nextOld = 999;
            QVector<int> ids;
            for (int step = 0; step < 300; ++step) {
                switch (random.bounded(9)) {
                case 0:
                case 1:
                    view.addMessage(viewText(nextLive, 1 + random.bounded(3), 5, 1 + random.bounded(3)));
                    ids << nextLive++;
                    break;
                case 2:
                    if (model.checkAndSetReadyToLoad()) {
                        QVector<BaseMessage *> page;
                        for (int i = random.bounded(1, 6); i > 0; --i) {
                            page.prepend(viewText(nextOld, 1 + random.bounded(2), 4 - nextOld % 3,
                                                  1 + random.bounded(4)));
                            ids << nextOld--;
                        }
                        view.loadMoreMessages(page);
                    }
                    break;
                case 3:
                    if (!ids.isEmpty())
                        model.deleteMessage(ids.takeAt(random.bounded(ids.size())));
                    break;
                case 4:
                    if (!ids.isEmpty())
                        model.markMessageAsRead(ids[random.bounded(ids.size())]);
                    break;
                case 5:
                    if (!ids.isEmpty()) {
                        const int id = ids[random.bounded(ids.size())];
                        view.updateMessage(viewText(id, 1 + random.bounded(3), 0, 1 + random.bounded(5)));
                    }
                    break;
                case 6:
                    view.resize(450 + random.bounded(600), 300 + random.bounded(400));
                    break;
                case 7:
                    view.scrollBar()->setValue(random.bounded(view.scrollBar()->maximum() + 1));
                    break;
                case 8:
                    wheel(&view, random.bounded(-400, 400));
                    break;
                }
                if (random.bounded(3) == 0)
                    QCoreApplication::processEvents();
                checkLiveRows(view, model);
                QVERIFY(view.contents()->liveWidgets().size() <= view.contents()->height() / 4 + 2);
            }
            QCoreApplication::processEvents();
            checkLiveRows(view, model);
        }
    }

    // A block of hundreds of messages holds widgets for the window only,
    // while scrolling, growing and taking read marks.
    void longBlockBuildsWhatIsShown()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(600, 400);
        view.show();
        for (int id = 1; id <= 300; ++id)
            view.addMessage(viewText(id, 1, 0, 1 + id % 3));
        QCoreApplication::processEvents();
        QTRY_VERIFY(windowBuilt(*view.contents()));
        QCOMPARE(model.rowCount(), 2);
        ContentsWidget *contents = view.contents();
        checkBuiltChildren(*contents);
        QRandomGenerator random(3);
        for (int step = 0; step < 60; ++step) {
            switch (random.bounded(4)) {
            case 0:
                view.scrollBar()->setValue(random.bounded(view.scrollBar()->maximum() + 1));
                break;
            case 1:
                wheel(&view, random.bounded(-300, 300));
                break;
            case 2:
                for (int i = 0; i < 20; ++i)
                    model.markMessageAsRead(1 + random.bounded(300));
                break;
            case 3:
                view.resize(500 + random.bounded(400), 300 + random.bounded(300));
                break;
            }
            QCoreApplication::processEvents();
            QTRY_VERIFY(windowBuilt(*contents));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            checkLiveRows(view, model);
            checkBuiltChildren(*contents);
            auto *block = qobject_cast<BlockEditorWidget *>(contents->liveWidget(1));
            if (block)
                QVERIFY(block->builtChildren() <= contents->height() / 40 + 2);
        }
        // The measured height of the block is what its children stack to.
        view.scrollBar()->setValue(view.scrollBar()->maximum());
        QCoreApplication::processEvents();
        QTRY_VERIFY(windowBuilt(*contents));
        auto *block = qobject_cast<BlockEditorWidget *>(contents->liveWidget(1));
        QVERIFY(block);
        QCOMPARE(contents->sizeHints().itemHeight(1), block->sizeHint().height());
    }

    // A text bubble's height is known before the bubble is built: what the
    // history reserved for a row is what the bubble shows, for every kind
    // of text, at narrow and wide windows, for own and others' messages.
    // The caption of a history not loaded yet is one line where the pane is
    // wide enough and wraps where it is not (a large text size), back and
    // forth as the pane changes width: it is placed again for every page
    // that comes in, and keeps its one-line size in between.
    void captionOneLineOrWrapped()
    {
        QuorvelCommon::TextScale::setFactor(2);
        const auto normal = qScopeGuard([] { QuorvelCommon::TextScale::setFactor(1); });
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(1400, 500);
        view.show();
        QCoreApplication::processEvents();
        QLabel *caption = view.captionLabel();
        QVERIFY(caption->isVisible());
        const QRect wide = caption->geometry();
        QVERIFY(!caption->wordWrap());
        QCOMPARE(wide.width(), caption->sizeHint().width());
        QVERIFY(wide.width() > 450 && wide.width() < 1400);

        view.resize(450, 500);
        QCoreApplication::processEvents();
        QVERIFY(caption->wordWrap());
        QVERIFY(caption->width() <= view.contentsRect().width());
        QVERIFY(caption->height() > wide.height());

        view.resize(1400, 500);
        QCoreApplication::processEvents();
        QVERIFY(!caption->wordWrap());
        QCOMPARE(caption->geometry(), wide);
    }

    void textBubbleMeasuredAsShown_data() { addBubbleTextRows(true); }

    void textBubbleMeasuredAsShown()
    {
        QFETCH(QString, text);
        for (const int width : {450, 700, 1000}) {
            for (const bool own : {false, true}) {
                for (const auto state :
                     {BaseUserMessage::Sent, BaseUserMessage::Read, BaseUserMessage::Pending}) {
                    ChatModel model(ChatView::GroupChat);
                    ChatView view(1, ChatView::GroupChat, &model);
                    view.resize(width, 500);
                    view.show();
                    const int sender = own ? 1 : 2;
                    view.addMessage(new UserSimpleMessage(7, QDateTime(kViewDay, QTime(21, 47)), false, state,
                                                          sender, QStringLiteral("User"), text, QPixmap()));
                    QCoreApplication::processEvents();
                    const QString where
                        = QStringLiteral("width %1, own %2, state %3").arg(width).arg(own).arg(state);
                    const int row = model.rowCount() - 1;
                    auto *block = qobject_cast<BlockEditorWidget *>(view.contents()->liveWidget(row));
                    QVERIFY2(block, qPrintable(where));
                    QCOMPARE(block->builtChildren(), model.messagesAt(row).size());
                    // What was reserved (the measured height) against what is shown.
                    QVERIFY2(view.measureRow(row) == block->sizeHint().height(),
                             qPrintable(QStringLiteral("%1: measured %2, shown %3")
                                            .arg(where)
                                            .arg(view.measureRow(row))
                                            .arg(block->sizeHint().height())));
                    QCOMPARE(view.contents()->sizeHints().itemHeight(row), block->sizeHint().height());
                }
            }
        }
    }

    // Pages of a long history (a block of ten per sender) are measured
    // without building a bubble for each message: only the bubbles in the
    // window are built.
    void historyMeasuredWithoutBuildingBubbles()
    {
        ChatModel model(ChatView::GroupChat);
        ChatView view(1, ChatView::GroupChat, &model);
        view.resize(700, 400);
        view.show();
        QCoreApplication::processEvents();
        ChatViewRowCounter counter;
        qApp->installEventFilter(&counter);
        for (int page = 0; page < 30; ++page) {
            QVector<BaseMessage *> messages;
            for (int i = 0; i < 10; ++i)
                messages.prepend(viewText(1000 - page * 10 - i, 2 + page % 2, 0, 1 + i % 3));
            model.checkAndSetReadyToLoad();
            view.loadMoreMessages(messages);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        qApp->removeEventFilter(&counter);
        checkLiveRows(view, model);
        checkBuiltChildren(*view.contents());
        QVERIFY(model.rowCount() >= 30);
        // A window of 400 pixels shows about eight bubbles.
        QVERIFY2(counter.rows < 60, qPrintable(QString::number(counter.rows)));
    }

    void liveMessageScrollsToTheBottom()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(600, 400);
        view.show();
        for (int id = 1; id <= 40; ++id)
            view.addMessage(viewText(id, 1 + id % 2));
        QVERIFY(view.scrollBar()->isVisible());
        QCOMPARE(view.scrollBar()->value(), view.scrollBar()->maximum());
        view.scrollBar()->setValue(view.scrollBar()->maximum() / 2);
        view.addMessage(viewText(41, 2));
        view.addMessage(viewText(42, 2)); // joins the last block within the same turn
        QCoreApplication::processEvents();
        QCOMPARE(view.scrollBar()->value(), view.scrollBar()->maximum());
        QVERIFY(view.contents()->liveWidgets().contains(model.rowCount() - 1));
    }

    void pagingAtTheExactTop()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(600, 400);
        view.show();
        QSignalSpy more(&view, &ChatView::needToLoadMoreMessages);
        // A page that does not fill the view asks for the next at once.
        QVERIFY(model.checkAndSetReadyToLoad());
        view.loadMoreMessages({viewText(100, 2)});
        QCOMPARE(more.count(), 0); // asked once the page is in, not from inside it
        QTRY_COMPARE(more.count(), 1);
        // Pages until the view scrolls: the first filling page jumps to the bottom.
        int id = 99;
        while (!view.scrollBar()->isVisible()) {
            QVERIFY(model.checkAndSetReadyToLoad());
            QVector<BaseMessage *> page;
            for (int i = 0; i < 10; ++i)
                page.prepend(viewText(id--, 2 + i % 2));
            view.loadMoreMessages(page);
        }
        more.clear();
        view.scrollBar()->setValue(1);
        QCOMPARE(more.count(), 0);
        view.scrollBar()->setValue(0);
        QCOMPARE(more.count(), 1);
        // The first height change of a page keeps the rows that were at the top in place.
        QVERIFY(model.checkAndSetReadyToLoad()); // the loading row: the first change
        const int maximumWithLoader = view.scrollBar()->maximum();
        QCOMPARE(view.scrollBar()->value(), maximumWithLoader - view.scrollBar()->maximum());
        view.loadMoreMessages({viewText(id--, 4, -1)});
        QVERIFY(view.scrollBar()->value() > 0);
        // Nothing more to load: no requests.
        model.loadMoreMessages({});
        QVERIFY(!model.canLoad());
        more.clear();
        view.scrollBar()->setValue(5);
        view.scrollBar()->setValue(0);
        QCOMPARE(more.count(), 0);
        // A page offered while loading is not allowed is dropped with its pending scroll.
        view.loadMoreMessages({viewText(1, 2)});
        QCOMPARE(view.scrollMode(), ChatView::Idle);
    }

    // A page's rows go in one by one above the window before the view
    // scrolls back to the reading position: the rows left in the window keep
    // their widgets, and no row is built on the way.
    void pageBuildsOnlyWhatItLeavesInTheWindow_data()
    {
        QTest::addColumn<bool>("atTop");
        QTest::newRow("reading the newest") << false;
        QTest::newRow("paging at the exact top") << true;
    }

    void pageBuildsOnlyWhatItLeavesInTheWindow()
    {
        QFETCH(bool, atTop);
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(600, 400);
        view.show();
        for (int id = 100; id <= 140; ++id)
            view.addMessage(viewText(id, 1 + id % 2));
        if (atTop)
            view.scrollBar()->setValue(0);
        QVERIFY(model.checkAndSetReadyToLoad());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ContentsWidget *contents = view.contents();
        const QMap<int, QWidget *> before = contents->liveWidgets();
        const int rowsBefore = model.rowCount();
        ChatViewBlockCounter counter;
        contents->installEventFilter(&counter);

        QVector<BaseMessage *> page;
        for (int id = 90; id < 100; ++id)
            page.append(viewText(id, 1 + id % 2));
        view.loadMoreMessages(page);
        contents->removeEventFilter(&counter);
        checkLiveRows(view, model);

        const int added = model.rowCount() - rowsBefore;
        QVERIFY(added > 0);
        int fresh = 0;
        for (auto it = contents->liveWidgets().cbegin(); it != contents->liveWidgets().cend(); ++it) {
            const int rowBefore = it.key() - added;
            if (before.values().contains(it.value()))
                QCOMPARE(before.value(rowBefore), it.value());
            else
                ++fresh;
        }
        QCOMPARE(counter.built, fresh);
        if (!atTop)
            QCOMPARE(fresh, 0);
    }

    // A page of file rows is built a slice a turn (one widget a turn here):
    // the turn the page comes in builds one row, the next turns fill the
    // window in the page's order, and a found message of the page stands
    // in sight, marked on its own row, while the page is still being built.
    void pageOfFilesBuiltOverTurns()
    {
        RowBuildPacer::setBudget(0);
        const auto paced = qScopeGuard([] { RowBuildPacer::setBudget(RowBuildPacer::kDefaultBudget); });
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(model.checkAndSetReadyToLoad());
        QCoreApplication::processEvents();
        QVector<BaseMessage *> page;
        for (int id = 1; id <= 12; ++id)
            page.append(new UserFileMessage(
                nullptr, QDateTime(kViewDay, QTime(10, id)), false, 2, QStringLiteral("User 2"),
                UserFileMessage::FileInfo {QStringLiteral("report%1.pdf").arg(id), 1000 * id, "k", 1}, id,
                QPixmap()));
        view.loadMoreMessages(page);
        ContentsWidget *contents = view.contents();
        BlockEditorWidget *block = nullptr;
        int blockRow = -1;
        for (auto it = contents->liveWidgets().cbegin(); it != contents->liveWidgets().cend(); ++it) {
            if (auto *live = qobject_cast<BlockEditorWidget *>(it.value())) {
                block = live;
                blockRow = it.key();
            }
        }
        QVERIFY(block);
        QCOMPARE(block->builtChildren(), 1);
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
        if (!folder.isEmpty())
            QVERIFY(view.grab().save(QStringLiteral("%1/history-files-building.png").arg(folder)));

        // The records the window shows, and one of them still without its widget.
        QScrollBar *bar = view.scrollBar();
        QVERIFY(bar->isVisible() && bar->value() == bar->maximum());
        QList<int> inWindow;
        for (int place = 0; place < model.messagesAt(blockRow).size(); ++place) {
            const QPair<int, int> span = view.recordSpan(blockRow, place);
            if (span.first + span.second >= bar->value() && span.first <= bar->value() + contents->height())
                inWindow << model.messagesAt(blockRow)[place]->id();
        }
        QVERIFY2(inWindow.size() >= 4, qPrintable(QString::number(inWindow.size())));
        // The one built first is a row the window shows whole.
        for (int id : inWindow) {
            if (QWidget *row = block->childWidget(model.record(id)))
                QVERIFY(contents->rect().contains(QRect(row->mapTo(contents, QPoint(0, 0)), row->size())));
        }
        const int found = inWindow[inWindow.size() / 2];
        BaseMessage *record = model.record(found);
        QVERIFY(!block->childWidget(record));
        QVERIFY(FoundMessageMark::show(&view, found, false));
        QTRY_VERIFY(FoundMessageMark::of(&view) && FoundMessageMark::of(&view)->isVisible());
        QVERIFY(view.cursor()->isInSight(record));
        const auto markedOnItsRow = [&] {
            QWidget *row = block->childWidget(record);
            if (!row || !row->isVisible())
                return false;
            const QRect rect(view.mapFromGlobal(row->mapToGlobal(QPoint(0, 0))), row->size());
            return FoundMessageMark::of(&view)->geometry()
                == rect.adjusted(-3, -3, 3, 3).intersected(view.rect());
        };
        QVERIFY(markedOnItsRow());

        // The rest of the window comes in the next turns, stacked in the page's order.
        QTRY_COMPARE(block->builtChildren(), inWindow.size());
        checkLiveRows(view, model);
        checkBuiltChildren(*contents);
        int above = -1;
        for (int id : inWindow) {
            QWidget *row = block->childWidget(model.record(id));
            QVERIFY(row && row->isVisible());
            QVERIFY(row->y() > above);
            above = row->y();
        }
        QVERIFY(view.cursor()->isInSight(record));
        QVERIFY(markedOnItsRow());
        if (!folder.isEmpty())
            QVERIFY(view.grab().save(QStringLiteral("%1/history-files-built.png").arg(folder)));
    }

    // A found message shown while a page was on its way went out of sight
    // when the page came: the view jumped to where it had been when it was
    // last at the top, and the mark stayed where the row had been. The rows
    // in the window keep their place when the loading row and then a page go
    // in above them or a row above them grows, and the mark stays on its
    // message.
    void foundMessageFollowsItsRow_data()
    {
        QTest::addColumn<int>("found");
        QTest::addColumn<QString>("change");
        QTest::newRow("in the middle, a page above") << 120 << QStringLiteral("page");
        QTest::newRow("the newest, at the bottom, a page above") << 139 << QStringLiteral("page");
        QTest::newRow("the oldest, at the very top, a page above") << 100 << QStringLiteral("page");
        QTest::newRow("in the middle, a row above grows") << 120 << QStringLiteral("grows");
    }

    void foundMessageFollowsItsRow()
    {
        QFETCH(int, found);
        QFETCH(QString, change);
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (int id = 100; id < 140; ++id)
            view.addMessage(viewText(id, 1 + id % 2));
        QCoreApplication::processEvents();
        QScrollBar *bar = view.scrollBar();
        QVERIFY(bar->isVisible() && bar->value() == bar->maximum());

        QVERIFY(FoundMessageMark::show(&view, found, false));
        BaseMessage *record = model.record(found);
        QTRY_VERIFY(FoundMessageMark::of(&view) && FoundMessageMark::of(&view)->isVisible());
        if (found == 100)
            bar->setValue(bar->minimum()); // where the next page is asked for
        QVERIFY(view.cursor()->isInSight(record));
        QCOMPARE(bar->value() == bar->minimum(), found == 100);
        // At the very top the loading row shows above the rows, and they go
        // back down under it when the page comes; elsewhere they stay.
        const QRect before = view.cursor()->screenRectOf(record);
        if (change == QLatin1String("page"))
            QVERIFY(model.checkAndSetReadyToLoad());
        QCoreApplication::processEvents();
        QVERIFY(view.cursor()->isInSight(record));
        QCOMPARE(view.cursor()->screenRectOf(record).top() > before.top(), found == 100);

        if (change == QLatin1String("page")) {
            QVector<BaseMessage *> page;
            for (int id = 90; id < 100; ++id)
                page.append(viewText(id, 1 + id % 2));
            view.loadMoreMessages(page);
        } else {
            QVERIFY(model.replaceMessage(found - 1, viewText(found - 1, 1 + (found - 1) % 2, 0, 6)));
        }
        QCoreApplication::processEvents();

        QVERIFY(view.cursor()->isInSight(record));
        const QRect after = view.cursor()->screenRectOf(record);
        if (change == QLatin1String("page"))
            QCOMPARE(after.topLeft(), before.topLeft());
        else
            QVERIFY(after.top() > before.top());
        FoundMessageMark *mark = FoundMessageMark::of(&view);
        QVERIFY(mark && mark->isVisible());
        const QRect inView(view.mapFromGlobal(after.topLeft()), after.size());
        QCOMPARE(mark->geometry(), inView.adjusted(-3, -3, 3, 3).intersected(view.rect()));
    }

    void wheelSteps()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(600, 400);
        view.show();
        for (int id = 1; id <= 30; ++id)
            view.addMessage(viewText(id, 1 + id % 2));
        const int bottom = view.scrollBar()->maximum();
        wheel(&view, -120); // at the bottom: nothing
        QCOMPARE(view.scrollBar()->value(), bottom);
        wheel(&view, 120);
        QCOMPARE(view.scrollBar()->value(), bottom - 120);
        wheel(&view, 0);
        QCOMPARE(view.scrollBar()->value(), bottom - 120);
        wheel(&view, 100000);
        QCOMPARE(view.scrollBar()->value(), 0);
    }

    void scrollingWithNoLiveWidgetCreatesNone()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(600, 400);
        view.show();
        for (int id = 1; id <= 30; ++id)
            view.addMessage(viewText(id, 1 + id % 2));
        ContentsWidget *contents = view.contents();
        contents->scrollContentsTo(100000); // nothing in the window
        QVERIFY(contents->liveWidgets().isEmpty());
        contents->scrollContentsTo(0);
        QVERIFY(contents->liveWidgets().isEmpty());
        view.resize(601, 400); // a resize brings them back
        QVERIFY(!contents->liveWidgets().isEmpty());
    }

    void rowSignalsReachTheView()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(600, 400);
        view.show();
        QSignalSpy keys(&view, &ChatView::requestGk);
        view.addMessage(new SystemUndecryptedMessage(5, QDateTime(kViewDay, QTime(9, 0))));
        QWidget *row = view.contents()->liveWidget(1);
        QVERIFY(row);
        auto *button = row->findChild<QZKLabel *>(QStringLiteral("acceptButton"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(keys.count(), 1);
        QCoreApplication::processEvents();
        // The row was measured again without its button.
        QCOMPARE(view.contents()->sizeHints().itemHeight(1),
                 ContentsWidget::widgetHeight(view.contents()->liveWidget(1), view.contents()->width()));
    }

    // Records of one row replaced or deleted more than once in a turn (a
    // catch-up merging its page): the row's block never holds a record the
    // model has deleted, even before the turn ends, and it shows the new texts.
    void rowChangedTwiceInATurn_data()
    {
        QTest::addColumn<bool>("secondDeleted");
        QTest::addColumn<QStringList>("texts");
        const QString two = QStringLiteral("line 0 of message 2");
        const QString newThree = QStringLiteral("line 0 of message 3\nline 1 of message 3");
        const QString newFour
            = QStringLiteral("line 0 of message 4\nline 1 of message 4\nline 2 of message 4");
        QTest::newRow("two records replaced") << false << QStringList {two, newThree, newFour};
        QTest::newRow("one replaced, one deleted") << true << QStringList {two, newThree};
    }

    void rowChangedTwiceInATurn()
    {
        QFETCH(bool, secondDeleted);
        QFETCH(QStringList, texts);
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(600, 400);
        view.show();
        for (int id = 2; id <= 4; ++id)
            view.addMessage(viewText(id, 1));
        QCoreApplication::processEvents();
        const int row = model.rowCount() - 1;
        const auto block
            = [&] { return qobject_cast<BlockEditorWidget *>(view.contents()->liveWidget(row)); };
        QVERIFY(block());

        QVERIFY(model.replaceMessage(3, viewText(3, 1, 0, 2)));
        if (secondDeleted)
            model.deleteMessage(4);
        else
            QVERIFY(model.replaceMessage(4, viewText(4, 1, 0, 3)));
        QVERIFY(block());
        QCOMPARE(block()->messages(), model.messagesAt(row));
        view.contents()->grab(); // paints every live row before the turn ends

        QCoreApplication::processEvents();
        QVERIFY(block());
        QCOMPARE(block()->messages(), model.messagesAt(row));
        QStringList shown;
        for (const TextBubble *bubble :
             block()->findChildren<TextBubble *>(QString(), Qt::FindDirectChildrenOnly))
            if (!bubble->isHidden())
                shown << bubble->text();
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, texts);
    }

    // A countdown ending while its row is scrolled away still removes the message.
    void countdownEndsOffScreen()
    {
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(600, 400);
        view.show();
        auto *sd = new UserSdMessage(5, QDateTime(kViewDay, QTime(9, 0)), false, 2, QStringLiteral("User 2"),
                                     QStringLiteral("secret"), 2, false, true, QPixmap());
        sd->setTickInterval(10);
        view.addMessage(sd);
        for (int id = 10; id < 60; ++id)
            view.addMessage(viewText(id, 1));
        QCoreApplication::processEvents();
        QVERIFY(!view.contents()->liveWidgets().contains(1));
        QTRY_COMPARE(model.rowCount(), 2); // divider and the block of user 1
    }

    // Every row kind in a view; with QUORVEL_SCREENSHOTS set, the views are
    // saved there as PNG files to be looked at.
    void gallery_data()
    {
        QTest::addColumn<int>("chatType");
        QTest::addColumn<int>("width");
        QTest::newRow("group chat") << int(ChatView::GroupChat) << 900;
        QTest::newRow("dialog narrow") << int(ChatView::Dialog) << 700;
        QTest::newRow("dialog wide") << int(ChatView::Dialog) << 1000;
        QTest::newRow("favourites") << int(ChatView::Favorites) << 700;
    }

    void gallery()
    {
        QFETCH(int, chatType);
        QFETCH(int, width);
        const auto type = static_cast<ChatView::ChatType>(chatType);
        ChatModel model(type);
        ChatView view(1, type, &model);
        view.resize(width, 1900);
        view.show();
        const QDateTime day(kViewDay, QTime(9, 0));
        ZK_User me(QJsonObject {{"id", 1}, {"name", "Алиса Смирнова"}});
        ZK_User bob(QJsonObject {{"id", 2}, {"name", "Борис Петров"}});
        view.addMessage(new SystemCallMessage(SystemCallMessage::Invite, 1, day, true));
        view.addMessage(new UserSimpleMessage(
            2, day, type == ChatView::Favorites, BaseUserMessage::Read, 1, me.name(),
            QStringLiteral("Привет! Вот ссылка: https://example.org/?a=1&b=2\n<b>не жирный</b>"), QPixmap()));
        view.addMessage(new UserSimpleMessage(3, day, false, BaseUserMessage::Sent, 1, me.name(),
                                              QStringLiteral("Второе сообщение подряд"), QPixmap()));
        view.addMessage(new UserSimpleMessage(
            4, day.addSecs(60), false, BaseUserMessage::Sent, 2, bob.name(),
            QStringLiteral("Длинный ответ, который переносится на несколько строк, "
                           "потому что в нём много слов и он не помещается в ширину пузыря."),
            QPixmap()));
        view.addMessage(new UserSdMessage(5, day.addSecs(90), false, 2, bob.name(), QString(), 30, false,
                                          false, QPixmap()));
        view.addMessage(new UserSdMessage(6, day.addSecs(95), false, 2, bob.name(),
                                          QStringLiteral("Это исчезнет"), 30, false, true, QPixmap()));
        view.addMessage(new UserFileMessage(
            nullptr, day.addSecs(100), false, 2, bob.name(),
            UserFileMessage::FileInfo {QStringLiteral("отчёт за квартал.pdf"), 734003, "k", 1}, 7,
            QPixmap()));
        view.addMessage(new SystemGkRequestMessage(8, day.addSecs(120), false, true, 2, bob.name()));
        view.addMessage(new SystemGkSentMessage(9, day.addSecs(130), &me, &bob));
        view.addMessage(new SystemSubscribeRequestMessage(10, day.addSecs(140), false));
        view.addMessage(new SystemSubscribeAnswerMessage(SystemSubscribeAnswerMessage::Accepted, 11,
                                                         day.addSecs(150), false));
        view.addMessage(new SystemCallMessage(SystemCallMessage::Missing, 12, day.addDays(1), false));
        view.addMessage(new SystemContactDeleteMessage(13, day.addDays(1), false));
        view.addMessage(new SystemContactUpdateMessage(14, day.addDays(1)));
        view.addMessage(new SystemChatUpdateMessage(15, day.addDays(1)));
        view.addMessage(new SystemUndecryptedMessage(16, day.addDays(1)));
        view.addMessage(new UnknownMessage(17, day.addDays(1), QStringLiteral("x")));
        model.prepareToLoadHistory();
        QCoreApplication::processEvents();
        QTRY_VERIFY(windowBuilt(*view.contents()));
        checkLiveRows(view, model);
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
        if (!folder.isEmpty())
            QVERIFY(view.grab().save(
                QStringLiteral("%1/history-%2.png")
                    .arg(folder, QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'))));
        // The empty and loading screens.
        ChatModel emptyModel(type);
        ChatView empty(1, type, &emptyModel);
        empty.resize(700, 500);
        empty.show();
        if (!folder.isEmpty())
            QVERIFY(empty.grab().save(QStringLiteral("%1/history-loading.png").arg(folder)));
        emptyModel.clear();
        QCOMPARE(empty.loadingScreenState(), ChatView::Empty);
        if (!folder.isEmpty())
            QVERIFY(empty.grab().save(QStringLiteral("%1/history-empty.png").arg(folder)));
    }
};

QUORVEL_TEST_MAIN(TestChatView)
#include "tst_chatview.moc"
