#include "BlockEditorWidget.h"
#include "BubbleTextRows.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ContentsWidget.h"
#include "Parameters.h"
#include "TestRunner.h"
#include "TextBubble.h"
#include "TextBubbleMeasurer.h"
#include "UserSimpleMessage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QtTest>

namespace {

const QDate kBubbleDay(2024, 3, 5);

// Takes the links the application opens.
class BubbleLinkCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

// One message shown in a history view of the given width.
struct BubbleInView
{
    BubbleInView(int width, bool own, BaseUserMessage::ReadState state, const QString &text)
        : model(ChatView::GroupChat)
        , view(1, ChatView::GroupChat, &model)
    {
        view.resize(width, 600);
        view.show();
        view.addMessage(new UserSimpleMessage(7, QDateTime(kBubbleDay, QTime(21, 47)), false, state,
                                              own ? 1 : 2, QStringLiteral("User"), text, QPixmap()));
        QCoreApplication::processEvents();
    }

    BlockEditorWidget *block() const
    {
        return qobject_cast<BlockEditorWidget *>(view.contents()->liveWidget(model.rowCount() - 1));
    }
    TextBubble *bubble() const
    {
        BlockEditorWidget *shown = block();
        return shown ? shown->findChild<TextBubble *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }

    ChatModel model;
    ChatView view;
};

// Pixels that differ between two pictures of the same size.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x)
            differing += left.pixel(x, y) != right.pixel(x, y) ? 1 : 0;
    return differing;
}

void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapTo(target->window(), pos), target->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class TestTextBubble : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QuorvelSettings::Parameters::getInstance()->setId(1); }

    // A bubble nobody has reached paints exactly what it shows once its
    // label is built, at the same size, for every kind of text, at narrow
    // and wide windows, for own and others' messages, sent, read and pending.
    void paintedAsBuilt_data() { addBubbleTextRows(false); }

    void paintedAsBuilt()
    {
        QFETCH(QString, text);
        for (const int width : {450, 700, 1000}) {
            for (const bool own : {false, true}) {
                for (const auto state :
                     {BaseUserMessage::Sent, BaseUserMessage::Read, BaseUserMessage::Pending}) {
                    const QString where
                        = QStringLiteral("width %1, own %2, state %3").arg(width).arg(own).arg(state);
                    BubbleInView shown(width, own, state, text);
                    TextBubble *bubble = shown.bubble();
                    QVERIFY2(bubble, qPrintable(where));
                    QVERIFY2(!bubble->isBuilt(), qPrintable(where));
                    QVERIFY2(bubble->findChildren<QWidget *>().isEmpty(), qPrintable(where));
                    const QRect painted = bubble->geometry();
                    const QSize paintedHint = bubble->sizeHint();
                    const int paintedHeight = bubble->heightForWidth(painted.width());
                    const QImage before = shown.block()->grab().toImage();

                    bubble->build();
                    QCoreApplication::processEvents();
                    QVERIFY2(bubble->isBuilt() && bubble->findChild<QLabel *>(), qPrintable(where));
                    QCOMPARE(bubble->geometry(), painted);
                    QCOMPARE(bubble->sizeHint().width(), paintedHint.width());
                    QCOMPARE(bubble->heightForWidth(painted.width()), paintedHeight);
                    const QImage after = shown.block()->grab().toImage();
                    const int differing = differingPixels(before, after);
                    if (differing) {
                        const QString folder = QDir::tempPath();
                        before.save(folder + QStringLiteral("/bubble-painted.png"));
                        after.save(folder + QStringLiteral("/bubble-built.png"));
                    }
                    QVERIFY2(differing == 0,
                             qPrintable(QStringLiteral("%1: %2 pixels differ (pictures in %3)")
                                            .arg(where)
                                            .arg(differing)
                                            .arg(QDir::tempPath())));
                }
            }
        }
    }

    // An own text the server had not confirmed once showed the tick of a
    // stored one: its mark differs from the stored and the read marks, in
    // the painted bubble and in the built one, and nothing else does.
    void pendingMarkDiffersFromStored()
    {
        const QString text = QStringLiteral("during long freeze");
        QImage stored;
        QRect storedArea;
        for (const auto state : {BaseUserMessage::Sent, BaseUserMessage::Read, BaseUserMessage::Pending}) {
            BubbleInView shown(700, true, state, text);
            QVERIFY(shown.bubble());
            const QImage painted = shown.block()->grab().toImage();
            shown.bubble()->build();
            QCoreApplication::processEvents();
            auto *mark = shown.bubble()->findChild<QLabel *>(QStringLiteral("ticksLabel"));
            QVERIFY(mark);
            const bool pending = state == BaseUserMessage::Pending;
            QCOMPARE(mark->pixmap() && !mark->pixmap()->isNull(), pending);
            QCOMPARE(mark->text().isEmpty(), pending);
            const QRect area
                = mark->geometry().translated(mark->parentWidget()->mapTo(shown.block(), QPoint()));
            if (state == BaseUserMessage::Sent) {
                stored = painted;
                storedArea = area;
                continue;
            }
            QCOMPARE(painted.size(), stored.size());
            // Only the mark's corner of the bubble differs.
            const QRect markArea = area.united(storedArea);
            int outside = 0;
            int inside = 0;
            for (int y = 0; y < painted.height(); ++y) {
                for (int x = 0; x < painted.width(); ++x) {
                    if (painted.pixel(x, y) == stored.pixel(x, y))
                        continue;
                    ++(markArea.contains(x, y) ? inside : outside);
                }
            }
            QVERIFY2(inside > 0, "the mark looks like a stored text's");
            QCOMPARE(outside, 0);
        }
    }

    // A link opens with one click, whether the pointer moved over the
    // bubble before (the label is there to take the click) or the click is
    // the first thing the bubble hears of.
    void linkOpensWithOneClick_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("pointer moved over it first") << QStringLiteral("move");
        QTest::newRow("pressed before being built") << QStringLiteral("press");
        // A click from the window system: the focus comes before the press.
        QTest::newRow("clicked before being built") << QStringLiteral("click");
    }

    void linkOpensWithOneClick()
    {
        QFETCH(QString, how);
        BubbleLinkCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        BubbleInView shown(700, false, BaseUserMessage::Sent,
                           QStringLiteral("https://example.org/page?a=1 и ещё немного слов"));
        TextBubble *bubble = shown.bubble();
        QVERIFY(bubble && !bubble->isBuilt());
        const QPoint onLink(14, 16); // the first letters of the text
        if (how == QLatin1String("move")) {
            // Rows scrolled under a pointer at rest hear of it entering:
            // they stay painted until it moves.
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(bubble, &enter);
            QVERIFY(!bubble->isBuilt());
            sendMouse(bubble, QEvent::MouseMove, QPoint(bubble->width() - 4, 4), Qt::NoButton);
            QVERIFY(bubble->isBuilt());
            auto *label = bubble->findChild<QLabel *>();
            QVERIFY(label);
            // The pointer moves over the link, then clicks.
            QTest::mouseMove(label, label->mapFrom(bubble, onLink));
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->mapFrom(bubble, onLink));
        } else if (how == QLatin1String("click")) {
            QTest::mouseClick(bubble, Qt::LeftButton, Qt::NoModifier, onLink);
        } else {
            sendMouse(bubble, QEvent::MouseButtonPress, onLink, Qt::LeftButton);
            QVERIFY(bubble->isBuilt());
            sendMouse(bubble, QEvent::MouseButtonRelease, onLink, Qt::NoButton);
        }
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.opened, QList<QUrl>({QUrl(QStringLiteral("https://example.org/page?a=1"))}));
    }

    // Text dragged over from the first press on is selected, and the
    // bubble's menu copies it.
    void selectionCopiedFromTheFirstPress()
    {
        const QString text = QStringLiteral("первое второе третье");
        BubbleInView shown(700, true, BaseUserMessage::Read, text);
        TextBubble *bubble = shown.bubble();
        QVERIFY(bubble && !bubble->isBuilt());
        const int middle = 8 + QFontMetrics(bubble->font()).height() / 2;
        sendMouse(bubble, QEvent::MouseButtonPress, QPoint(9, middle), Qt::LeftButton);
        sendMouse(bubble, QEvent::MouseMove, QPoint(bubble->width() / 2, middle), Qt::LeftButton);
        sendMouse(bubble, QEvent::MouseMove, QPoint(bubble->width() - 2, middle), Qt::LeftButton);
        sendMouse(bubble, QEvent::MouseButtonRelease, QPoint(bubble->width() - 2, middle), Qt::NoButton);
        auto *label = bubble->findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->selectedText(), text);

        QApplication::clipboard()->clear();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(20, middle),
                                    bubble->mapToGlobal(QPoint(20, middle)));
        QCoreApplication::sendEvent(bubble, &menuEvent);
        auto *menu = bubble->findChild<QMenu *>(QStringLiteral("customMenu"));
        QVERIFY(menu);
        QAction *copy = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Копировать"))
                copy = action;
        QVERIFY(copy);
        copy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), text);
        menu->close();
    }

    // One measurer measures text after text with one document, laid out for
    // the text before: each comes out as its own built label lays it out
    // (size hint, and heights at the block's width and others), in either
    // order.
    void measuredOneAfterAnotherAsBuilt()
    {
        const QStringList texts = {
            QStringLiteral("Message number 1234 with a little text"),
            QStringLiteral("Длинное сообщение из многих слов, которое переносится ").repeated(6),
            QStringLiteral("Привет 😀👍🏽 🇷🇺 ") + QStringLiteral("🎉").repeated(40),
            QStringLiteral("see https://example.org/some/very/long/path/that/goes/on/index.html?a=1&b=2 ok"),
            QStringLiteral("Привет, как дела?"),
            QStringLiteral("one\ntwo\n\nfour"),
            QStringLiteral("x").repeated(300),
        };
        struct Built
        {
            QSize hint;
            QVector<int> widths;
            QVector<int> heights;
        };
        QVector<Built> built;
        for (const QString &text : texts) {
            BubbleInView shown(700, false, BaseUserMessage::Read, text);
            TextBubble *bubble = shown.bubble();
            QVERIFY2(bubble, qPrintable(text));
            bubble->build();
            QCoreApplication::processEvents();
            QVERIFY2(bubble->isBuilt(), qPrintable(text));
            Built sizes;
            sizes.hint = bubble->sizeHint();
            sizes.widths = {qMin(sizes.hint.width(), BlockEditorWidget::kMaxChildWidth),
                            BlockEditorWidget::kMaxChildWidth, 600};
            for (const int width : qAsConst(sizes.widths))
                sizes.heights << bubble->heightForWidth(width);
            built << sizes;
        }
        for (const bool reversed : {false, true}) {
            ChatModel model(ChatView::GroupChat);
            ChatView view(1, ChatView::GroupChat, &model);
            TextBubbleMeasurer measurer(view.contents(), ChatView::GroupChat);
            for (int n = 0; n < texts.size(); ++n) {
                const int i = reversed ? int(texts.size()) - 1 - n : n;
                const UserSimpleMessage message(i + 1, QDateTime(kBubbleDay, QTime(21, 47)), false,
                                                BaseUserMessage::Read, 2, QStringLiteral("User"), texts[i],
                                                QPixmap());
                const QByteArray where = QByteArray::number(i) + (reversed ? " reversed" : " in order");
                QVERIFY2(measurer.sizeHint(&message) == built[i].hint, where);
                for (int k = 0; k < built[i].widths.size(); ++k)
                    QVERIFY2(measurer.heightForWidth(&message, built[i].widths[k]) == built[i].heights[k],
                             where + " at width " + QByteArray::number(built[i].widths[k]));
            }
        }
    }

    // The measurer keeps the sizes of the texts used last and lets go of the
    // one used longest ago when a new text comes. It used to drop every text
    // at once when the bound was passed: one wheel step in a long history
    // paid for thousands of texts (ten times the cost of the others).
    void measurerLetsGoOfTheTextUsedLongestAgo()
    {
        constexpr int kKept = 8;
        QWidget styleParent;
        TextBubbleMeasurer measurer(&styleParent, ChatView::GroupChat, kKept);
        const auto text
            = [](int number) { return QStringLiteral("Text number %1 of the history").arg(number); };
        const auto measure = [&](int number) {
            const UserSimpleMessage message(number, QDateTime(kBubbleDay, QTime(9, number)), false,
                                            BaseUserMessage::Sent, 2, QStringLiteral("User"), text(number),
                                            QPixmap());
            return qMakePair(measurer.sizeHint(&message), measurer.childHeight(&message));
        };
        QVector<QPair<QSize, int>> first;
        for (int number = 0; number < kKept; ++number)
            first << measure(number);
        QCOMPARE(measurer.keptTexts(), kKept);
        measure(0); // now the text used last
        measure(kKept); // one text more than kept: text 1 goes, alone
        QCOMPARE(measurer.keptTexts(), kKept);
        QVERIFY(!measurer.keeps(text(1)));
        for (int number = 0; number <= kKept; ++number)
            QVERIFY2(number == 1 || measurer.keeps(text(number)), qPrintable(text(number)));
        // A text measured again after it went comes out as before.
        QCOMPARE(measure(1), first[1]);
        QVERIFY(measurer.keeps(text(1)));
        QCOMPARE(measurer.keptTexts(), kKept);
    }
};

QUORVEL_TEST_MAIN(TestTextBubble)
#include "tst_textbubble.moc"
