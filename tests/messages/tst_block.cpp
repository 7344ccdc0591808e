/*
 * Checks how a BlockEditorWidget sizes, places, builds and paints the children of one sender's
 * block. Children with fixed size hints make the layout predictable: 6 px above the first and
 * below the last child, 4 px between two. Most expected numbers follow from that rule, and
 * childrenTouching recomputes the stack independently for the tests with a shown span. In those
 * tests records count the widgets they create, so a test can tell a child that was built from one
 * that was only measured. Painting is checked by grabbing the block into an image and reading
 * pixels.
 */
#include "BaseUserMessage.h"
#include "BlockEditorWidget.h"
#include "MessageWidget.h"
#include "RowBuildPacer.h"
#include "TestRunner.h"
#include "TextScale.h"

#include <QPaintEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A child with a given size hint.
class Sized : public QWidget
{
public:
    Sized(int width, int height)
        : m_hint(width, height)
    {
    }
    // The only size the block can learn from this child, so the stacked heights in the tests come
    // from here.
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

// Returned without a parent; the caller hands it to a block at once.
QWidget *child(int width, int height)
{
    return new Sized(width, height);
}

// A record whose widget has a known height, counting the widgets it builds.
class Record : public BaseUserMessage
{
public:
    // The counter belongs to the test and is shared by its records, so it must outlive them. The
    // time is left invalid, as no check here depends on it.
    Record(int id, int height, int *built)
        : BaseUserMessage(BaseUserMessage::Simple, id, QDateTime(), false, BaseUserMessage::Sent, QString(),
                          1, QStringLiteral("Anna"), QPixmap())
        , m_height(height)
        , m_built(built)
    {
    }
    // Counts every call, also one made by a measurer that builds a widget just to ask its height.
    // Tests therefore compare differences of the counter rather than its total. The object name
    // carries the record's id, which is how the helpers recognise the widget later.
    QWidget *createWidget() override
    {
        ++*m_built;
        auto *widget = new Sized(100, m_height);
        widget->setObjectName(QString::number(id()));
        return widget;
    }

private:
    int m_height;
    int *m_built;
};

// The children whose extent touches [top, bottom], found the slow way.
QStringList childrenTouching(const QList<int> &heights, int top, int bottom, const QList<int> &ids = {})
{
    QStringList names;
    int y = 6;
    for (int i = 0; i < heights.size(); ++i) {
        // Both ends count as touching. A child of height 20 at top 6 reaches to 26, so a span
        // starting at 26 still includes it and one starting at 27 does not.
        if (y + heights[i] >= top && y <= bottom)
            names << QString::number(ids.isEmpty() ? i + 1 : ids[i]);
        y += heights[i] + 4;
    }
    return names;
}

// Reads the result from the widget tree instead of trusting the block's own count. isHidden() is
// asked rather than isVisible(), because the tests that use this helper never show the block, and
// a child of an unshown widget is not visible even when it is not hidden.
QStringList builtChildren(const BlockEditorWidget &block)
{
    QStringList names;
    for (QWidget *w : block.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isHidden())
            names << w->objectName();
    // Sorts by number, since as text "10" would come before "2"; the tree order depends on when
    // each widget was built.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return names;
}

} // namespace

class TestBlock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // These tests are of which children a block builds, not of how many in
    // a turn: however slow the machine, a turn builds all of them here.
    void initTestCase() { RowBuildPacer::setBudget(60000); }

    void sizeHints_data()
    {
        QTest::addColumn<QList<int>>("heights");
        QTest::addColumn<int>("expected");
        // One child: 6 + 20 + 6 = 32. Two children: 6 + 20 + 4 + 30 + 6 = 66.
        QTest::newRow("one child") << QList<int>({20}) << 32;
        QTest::newRow("two children") << QList<int>({20, 30}) << 66;
    }

    void sizeHints()
    {
        QFETCH(QList<int>, heights);
        QFETCH(int, expected);
        BlockEditorWidget block(ChatView::Dialog, false, QStringLiteral("Anna"));
        for (int h : heights)
            block.addWidget(child(100, h));
        QCOMPARE(block.sizeHint().height(), expected);
        QCOMPARE(block.minimumSizeHint(), block.sizeHint());
        // The hint must not change once the block is shown and given a width, so the height stays
        // a function of the children alone.
        block.show();
        block.resize(600, expected);
        QCOMPARE(block.sizeHint().height(), expected);
    }

    void widthCap_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("laidOut");
        // The cap is 390: 391 and 500 are cut to it, 390 is kept, and a narrower child keeps its
        // own width instead of being stretched.
        QTest::newRow("500") << 500 << 390;
        QTest::newRow("390") << 390 << 390;
        QTest::newRow("391") << 391 << 390;
        QTest::newRow("100") << 100 << 100;
    }

    void widthCap()
    {
        QFETCH(int, width);
        QFETCH(int, laidOut);
        BlockEditorWidget block(ChatView::Dialog, false, QStringLiteral("Anna"));
        QWidget *w = child(width, 20);
        block.addWidget(w);
        // The width is already right on adding, before the block is shown; the later resize to 900
        // must not widen the child past the cap.
        QCOMPARE(w->width(), laidOut);
        block.show();
        block.resize(900, 40);
        QCOMPARE(w->width(), laidOut);
    }

    void placement_data()
    {
        QTest::addColumn<int>("chatType");
        QTest::addColumn<bool>("own");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("placement");
        QTest::addColumn<int>("childX");
        // In a dialog the side changes between 780 and 781 px. At 780 an own child of width 100
        // ends 6 px from the right edge, so its x is 780 - 100 - 6 = 674. At 781 it moves left to
        // x 62, which clears the 40 px circle that starts at 6.
        QTest::newRow("dialog, own, narrow")
            << int(ChatView::Dialog) << true << 780 << int(BlockEditorWidget::Right) << 780 - 100 - 6;
        QTest::newRow("dialog, own, wide")
            << int(ChatView::Dialog) << true << 781 << int(BlockEditorWidget::LeftWithAvatar) << 62;
        QTest::newRow("dialog, other, narrow")
            << int(ChatView::Dialog) << false << 600 << int(BlockEditorWidget::Left) << 6;
        // In a group chat other people's messages leave room for the circle even in a narrow
        // block, unlike in a dialog. Favourites stay at the plain left margin in both widths
        // tried.
        QTest::newRow("chat, other, narrow")
            << int(ChatView::GroupChat) << false << 600 << int(BlockEditorWidget::LeftWithAvatar) << 62;
        QTest::newRow("chat, own, narrow")
            << int(ChatView::GroupChat) << true << 600 << int(BlockEditorWidget::Right) << 600 - 100 - 6;
        QTest::newRow("favourites, wide")
            << int(ChatView::Favorites) << true << 1200 << int(BlockEditorWidget::Left) << 6;
        QTest::newRow("favourites, narrow")
            << int(ChatView::Favorites) << true << 500 << int(BlockEditorWidget::Left) << 6;
    }

    void placement()
    {
        QFETCH(int, chatType);
        QFETCH(bool, own);
        QFETCH(int, width);
        QFETCH(int, placement);
        QFETCH(int, childX);
        BlockEditorWidget block(static_cast<ChatView::ChatType>(chatType), own, QStringLiteral("Anna"));
        QWidget *w = child(100, 20);
        block.addWidget(w);
        block.addWidget(child(100, 30));
        block.show();
        block.resize(width, block.sizeHint().height());
        QCOMPARE(int(block.placement()), placement);
        QCOMPARE(w->x(), childX);
        QCOMPARE(w->y(), 6);
        // The second child starts below the first and one gap: 6 + 20 + 4 = 30. Index 1 relies on
        // findChildren returning the children in the order they were added.
        QCOMPARE(block.findChildren<QWidget *>().at(1)->y(), 30);
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // Two words give one character each, a single word gives its first two, and the result is
        // in upper case. Surrounding and repeated spaces produce no empty words.
        QTest::newRow("two words") << "Anna Maria"
                                   << "AM";
        QTest::newRow("one word") << "Anna"
                                  << "AN";
        QTest::newRow("spaces only") << "   "
                                     << "";
        QTest::newRow("extra spaces") << "  anna   maria  "
                                      << "AM";
        // Half of the rocket (one UTF-16 unit of two) once showed as a replacement mark.
        QTest::newRow("an emoji word") << "Тест 🚀 группа"
                                       << "Т🚀";
        // Each flag is two code points and four UTF-16 units, so taking two characters must mean
        // two whole flags, not two units or two code points.
        QTest::newRow("a flag word") << "🇷🇺🇷🇺🇷🇺"
                                     << "🇷🇺🇷🇺";
    }

    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        BlockEditorWidget block(ChatView::GroupChat, false, name);
        QCOMPARE(block.initials(), initials);
    }

    // With very large desktop text the initials once ran out of their circle
    // (40 px wide, 6 px from the block's left edge).
    void initialsStayInTheCircle_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("as drawn") << 1.0;
        QTest::newRow("text 1.5 times as large") << 1.5;
        QTest::newRow("text twice as large") << 2.0;
        QTest::newRow("text three times as large") << 3.0;
    }

    void initialsStayInTheCircle()
    {
        QFETCH(qreal, scale);
        QuorvelCommon::TextScale::setFactor(scale);
        // The factor is shared by the whole process. The guard puts it back also when a failed
        // check returns early, otherwise the following tests would draw with enlarged text.
        const auto asDrawn = qScopeGuard([] { QuorvelCommon::TextScale::setFactor(1); });
        BlockEditorWidget block(ChatView::GroupChat, false, QStringLiteral("Шамиль Щукин"));
        // A dark green background has no bright channel, so the near-white pixels counted below
        // can only come from the initials.
        block.setStyleSheet(QStringLiteral("background: rgb(0, 128, 0);"));
        block.addWidget(child(100, 80));
        block.resize(600, block.sizeHint().height());
        const QImage image = block.grab().toImage();
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Columns 0 to 61 lie left of the children, which start at 62, so nothing drawn by a
            // message is counted.
            for (int x = 0; x < 62; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() < 200 || c.green() < 200 || c.blue() < 200)
                    continue;
                // The circle covers columns 6 to 45. Two pixels are taken off each side, so text
                // must stay within 8 to 43 and not merely touch the edge.
                if (x >= 6 + 2 && x < 6 + 40 - 2)
                    ++inside;
                else
                    ++outside;
            }
        }
        // Shows that initials were drawn at all; without this a blank circle would pass the check
        // for pixels outside.
        QVERIFY2(inside > 20, qPrintable(QString::number(inside)));
        QCOMPARE(outside, 0);
    }

    void circleFollowsTheRepaintedPart_data()
    {
        QTest::addColumn<QRect>("repainted");
        QTest::addColumn<int>("top");
        // Block 0,0 .. 599,199.
        QTest::newRow("whole block") << QRect(0, 0, 600, 200) << 199 - 45;
        QTest::newRow("visible upper part") << QRect(0, 0, 600, 120) << 119 - 45;
        QTest::newRow("thin strip at the top") << QRect(0, 0, 600, 40) << 10;
        QTest::newRow("thin strip elsewhere") << QRect(0, 100, 600, 40) << 199 - 45;
    }

    void circleFollowsTheRepaintedPart()
    {
        QFETCH(QRect, repainted);
        QFETCH(int, top);
        BlockEditorWidget block(ChatView::GroupChat, false, QStringLiteral("Anna"));
        block.resize(600, 200);
        QCOMPARE(block.circleTop(repainted), top);
    }

    void paintsTheCircleOnlyBesideMessages()
    {
        BlockEditorWidget block(ChatView::GroupChat, false, QStringLiteral("Anna Maria"));
        block.addWidget(child(100, 80));
        block.show();
        block.resize(600, block.sizeHint().height());
        const QImage image = block.grab().toImage();
        // Samples the middle column of the circle, 6 + 20 = 26, a few rows under its top edge,
        // where the plain fill is expected and not a letter.
        const QColor circle = image.pixelColor(6 + 20, block.height() - 45 + 3);
        QCOMPARE(circle, QColor(0x37, 0x61, 0xab));
        BlockEditorWidget favourites(ChatView::Favorites, true, QStringLiteral("Anna Maria"));
        favourites.addWidget(child(100, 80));
        favourites.show();
        favourites.resize(900, favourites.sizeHint().height());
        // The block is 900 px wide here, so the missing circle is due to the favourites type and
        // not to lack of room.
        QVERIFY(favourites.grab().toImage().pixelColor(6 + 20, favourites.height() - 45 + 3)
                != QColor(0x37, 0x61, 0xab));
    }

    // With a measurer, a block builds widgets only for the children touching
    // its shown span, and stacks the others by their measured heights.
    void onlyShownChildrenAreBuilt()
    {
        int built = 0;
        QList<int> heights;
        QVector<BaseMessage *> records;
        // A fixed seed keeps heights and spans the same from run to run, so a failure can be
        // repeated.
        QRandomGenerator random(5);
        for (int i = 0; i < 300; ++i) {
            heights << 20 + random.bounded(60);
            records << new Record(i + 1, heights.last(), &built);
        }
        // Two margins of 6 plus a gap of 4 between neighbours, 299 gaps for 300 children; the
        // heights are added next.
        int total = 12 + 4 * (heights.size() - 1);
        for (int h : heights)
            total += h;

        BlockEditorWidget block(ChatView::Dialog, false, QStringLiteral("Anna"));
        // Builds a widget only to read its height and drops it at once, yet still raises the
        // counter through createWidget().
        block.setMeasurer([](BaseMessage *message) {
            QScopedPointer<QWidget> widget(message->createWidget());
            return widget->sizeHint().height();
        });
        // Set before the records go in, so even the first build is limited to the span.
        block.setShownSpan(-50, 400);
        for (BaseMessage *record : records)
            block.addMessage(record);
        QCOMPARE(block.sizeHint().height(), total);
        QCOMPARE(builtChildren(block), childrenTouching(heights, -50, 400));
        QCOMPARE(block.messages(), records);

        block.resize(700, total);
        for (int step = 0; step < 40; ++step) {
            // Tops range from 200 px above the block to just under 200 px below it, and spans may
            // be empty, so some steps touch no child at all.
            const int top = random.bounded(-200, total + 200);
            const int bottom = top + random.bounded(0, 900);
            block.setShownSpan(top, bottom);
            // Runs pending deleteLater() calls now, since no event loop turns between the steps
            // and released widgets would stay in the tree.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(builtChildren(block), childrenTouching(heights, top, bottom));
            QCOMPARE(block.builtChildren(), childrenTouching(heights, top, bottom).size());
            // Built children sit at the tops their measured neighbours give them.
            int y = 6;
            for (int i = 0; i < heights.size(); ++i) {
                if (QWidget *w
                    = block.findChild<QWidget *>(QString::number(i + 1), Qt::FindDirectChildrenOnly)) {
                    if (!w->isHidden())
                        QCOMPARE(w->y(), y);
                }
                y += heights[i] + 4;
            }
        }

        // A read mark rebuilds a child only where it has a widget; appends and
        // removals keep the stack and the span right.
        block.setShownSpan(0, 300);
        const int before = built;
        for (BaseMessage *record : records)
            static_cast<BaseUserMessage *>(record)->setReadState(BaseUserMessage::Read);
        QVERIFY(block.syncMessages(records));
        // The measurer raises the same counter, so an exact match also means that no child out of
        // sight was measured again for its read mark.
        QCOMPARE(built - before, childrenTouching(heights, 0, 300).size());
        QList<int> ids;
        for (int i = 1; i <= 300; ++i)
            ids << i;
        records.append(new Record(301, 50, &built));
        heights << 50;
        ids << 301;
        QVERIFY(block.syncMessages(records));
        // Takes out the record with id 3. From here on position and id differ by more than one for
        // the later children, so the ids list supplies the names.
        BaseMessage *gone = records.takeAt(2);
        heights.removeAt(2);
        ids.removeAt(2);
        QVERIFY(block.syncMessages(records));
        // Freed only after the sync, when the block no longer holds the pointer.
        delete gone;
        int expected = 12 + 4 * (heights.size() - 1);
        for (int h : heights)
            expected += h;
        QCOMPARE(block.sizeHint().height(), expected);
        block.setShownSpan(100, 700);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(builtChildren(block), childrenTouching(heights, 100, 700, ids));
        qDeleteAll(records);
    }

    void olderRecordsAboveTheShownChildrenAreNotBuilt()
    {
        // An older page going into a block whose children are in sight: the
        // view keeps those children where the reader sees them, so the
        // records coming in above get no widget, and the shown ones stay.
        int built = 0;
        QVector<BaseMessage *> records;
        for (int i = 11; i <= 20; ++i)
            records << new Record(i, 50, &built);
        // Declared before the block, so it runs after the block is destroyed, also when a failed
        // check returns early.
        const auto cleanup = qScopeGuard([&] { qDeleteAll(records); });
        BlockEditorWidget block(ChatView::Dialog, false, QStringLiteral("Anna"));
        block.setMeasurer([](BaseMessage *) { return 50; });
        block.setShownSpan(10, 300);
        for (BaseMessage *record : records)
            block.addMessage(record);
        const QStringList shown = builtChildren(block);
        // With height 50 and gap 4 the tops are 6, 60, 114, 168, 222, 276 and 330. The span 10 to
        // 300 touches the first six; the seventh starts below it.
        QCOMPARE(shown, (QStringList {"11", "12", "13", "14", "15", "16"}));
        const int before = built;

        QVector<BaseMessage *> page;
        for (int i = 1; i <= 10; ++i)
            page << new Record(i, 50, &built);
        // Ten older records of 50 px, each with a gap of 4, push the old children down by 540. The
        // span 10 to 300 thus becomes 550 to 840 and still covers records 11 to 16. This measurer
        // returns a constant, so the counter moves only when a child is really built.
        records = page + records;
        QVERIFY(block.syncMessages(records));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(built, before);
        QCOMPARE(builtChildren(block), shown);
        QCOMPARE(block.messages(), records);
        // The contents then tell the block the span they moved to: nothing changes.
        block.setShownSpan(550, 840);
        QCOMPARE(built, before);
        QCOMPARE(builtChildren(block), shown);
    }

    void relaysRowSignals()
    {
        BlockEditorWidget block(ChatView::Dialog, false, QStringLiteral("Anna"));
        auto *row = new MessageWidget;
        row->resize(50, 20);
        block.addWidget(row);
        block.addWidget(child(30, 10)); // not wired, still placed
        QSignalSpy reply(&block, &BlockEditorWidget::reply);
        QSignalSpy layout(&block, &BlockEditorWidget::updateLayout);
        Q_EMIT row->reply(QStringLiteral("q"));
        Q_EMIT row->updateLayout();
        // Exactly one each: a row connected twice would relay every click twice.
        QCOMPARE(reply.count(), 1);
        QCOMPARE(layout.count(), 1);
    }
};

// The generated moc source is included after this line because the Q_OBJECT class is defined in
// this source file and not in a header.
QUORVEL_TEST_MAIN(TestBlock)
#include "tst_block.moc"
