/*
 * Drives the picker widgets through their public calls, named child widgets and synthetic input
 * events, then checks the state, signals and pixels that result. The progress bar is painted into
 * a transparent image, so its geometry and fill order can be read from alpha and colour. The
 * choosers are tested from single arrow steps up to the pairs of type and seconds they report.
 * Rows from a _data slot feed the slot of the same name, and the widgets are built afresh for a
 * row, so the one state shared through the application is an installed translator, which its test
 * removes again.
 */
#include "Msg_SD_Widget.h"
#include "QZKLabel.h"
#include "TestRunner.h"
#include "ZKListWidget.h"
#include "ZKQuorvelProgressBar.h"
#include "ZKTextIconButton.h"
#include "ZkNumberEdit.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {

// Pure red and pure blue have no channel in common, so colourAt can tell them apart by comparing
// two channels, even on pixels softened at an edge.
const QColor kContour(255, 0, 0);
const QColor kProgress(0, 0, 255);

// Works on a bar that was never shown, as render() paints a hidden widget too. The image has the
// bar's size, so widget and pixel coordinates are the same and callers must resize the bar first.
QImage renderBar(ZKQuorvelProgressBar &bar)
{
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps the unpainted pixels transparent. With the default
    // flags the window background would be filled in, and the alpha tests in paintedRows and
    // colourAt would find paint everywhere.
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// First and last rows holding a pixel the pen covers almost fully.
QPair<int, int> paintedRows(const QImage &image)
{
    // An image with no pixel opaque enough yields {-1, -1}, which cannot equal a real row.
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // 192 of 255 is about three quarters of full cover, so a row the pen barely grazes is
            // not counted. One such pixel settles the row, hence the break below.
            if (qAlpha(image.pixel(x, y)) >= 192) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// Returns words rather than colours so that a failed comparison reads plainly. Alpha below 64
// counts as unpainted, and equal blue and red fall to "contour". The point must lie inside the
// image.
QString colourAt(const QImage &image, const QPoint &point)
{
    const QRgb pixel = image.pixel(point);
    if (qAlpha(pixel) < 64)
        return QStringLiteral("none");
    return qBlue(pixel) > qRed(pixel) ? QStringLiteral("progress") : QStringLiteral("contour");
}

// Searches by object name and yields null when no QZKLabel child has that name, so the names
// passed in must match those set inside ZkNumberEdit.
QZKLabel *arrow(ZkNumberEdit *picker, const char *name)
{
    return picker->findChild<QZKLabel *>(QString::fromLatin1(name));
}

} // namespace

// The test framework finds the private slots through the meta-object and runs a slot once for a
// row of its _data partner, or once in all without one.
class TestPickers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void progressRange_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        // The rows sit on both sides of the limits: 0 and 100 are accepted, while -1 and 101 leave
        // the earlier 40 in place instead of being clamped.
        QTest::newRow("above 100 ignored") << 101 << 40;
        QTest::newRow("below 0 ignored") << -1 << 40;
        QTest::newRow("100 taken") << 100 << 100;
        QTest::newRow("0 taken") << 0 << 0;
    }
    void progressRange()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        ZKQuorvelProgressBar bar(nullptr, true);
        // A known value set first makes a rejected one visible: after setProgress(101) the bar
        // must still say 40, not 100 or a starting value.
        bar.setProgress(40);
        bar.setProgress(value);
        QCOMPARE(bar.progress(), expected);
    }

    void progressFigurePlacement_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        // Path coordinates of the figure's highest and lowest points.
        QTest::newRow("120x48, horizontally centred only")
            << QSize(120, 48) << int(Qt::AlignHCenter) << 1.0 << 47.0;
        QTest::newRow("48x120, horizontally centred only: top edge")
            << QSize(48, 120) << int(Qt::AlignHCenter) << 1.0 << 47.0;
        // The figure is scaled to the shorter side, here 48, and its path is 46 high. Centred in
        // 120 it starts at (120 - 46) / 2 = 37 and ends at 37 + 46 = 83. Without a vertical flag
        // it stays at the top, from 1 to 47.
        QTest::newRow("48x120, centred") << QSize(48, 120) << int(Qt::AlignCenter) << 37.0 << 83.0;
        QTest::newRow("48x120, bottom")
            << QSize(48, 120) << int(Qt::AlignHCenter | Qt::AlignBottom) << 72.5 << 118.5;
    }
    void progressFigurePlacement()
    {
        QFETCH(QSize, size);
        QFETCH(int, alignment);
        QFETCH(double, top);
        QFETCH(double, bottom);

        ZKQuorvelProgressBar bar(nullptr, true);
        bar.resize(size);
        bar.setColorContour(kContour);
        bar.setAlignment(Qt::Alignment(alignment));
        const auto rows = paintedRows(renderBar(bar));
        // The 2-pixel pen covers one pixel beyond the path's top (a tangent)
        // and one beyond the tail's end (its square cap).
        QCOMPARE(rows.first, qCeil(top - 1));
        // The row is inclusive, hence the - 1: a path ending at 83 has its pen edge at 84, and the
        // last row above that edge is 83. Likewise a top of 37 makes 36 the first row.
        QCOMPARE(rows.second, qCeil(bottom + 1) - 1);
    }

    void progressFilling_data()
    {
        // A 100x100 centred figure: centre (50, 40.8), ring radius 39.8,
        // tail from (50, 80.6) to (50, 99), curve back to (10.2, 40.8).
        QTest::addColumn<int>("progress");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("expected");
        // The points are listed in the order the fill reaches them: top and right of the ring,
        // lower right, tail, curve. The top is at 40.8 - 39.8 = 1 and the right edge at 50 + 39.8
        // = 89.8, so these pixels lie under the pen.
        const QPoint ringTop(50, 1);
        const QPoint ringRight(89, 41);
        const QPoint ringLowerRight(78, 69);
        const QPoint tailMiddle(50, 90);
        const QPoint curveMiddle(20, 75);
        QTest::newRow("0%: top is contour") << 0 << ringTop << "contour";
        QTest::newRow("0%: curve is contour") << 0 << curveMiddle << "contour";
        QTest::newRow("50%: top filled") << 50 << ringTop << "progress";
        QTest::newRow("50%: right filled") << 50 << ringRight << "progress";
        // Neighbouring rows bracket the moment a point changes: the lower right is still contour
        // at 50 and filled at 60, the tail is contour at 60 and filled at 80. A change to the
        // path's lengths or starting point moves these moments.
        QTest::newRow("50%: lower right not yet") << 50 << ringLowerRight << "contour";
        QTest::newRow("50%: tail not yet") << 50 << tailMiddle << "contour";
        QTest::newRow("60%: lower right filled") << 60 << ringLowerRight << "progress";
        QTest::newRow("60%: tail waits for the ring") << 60 << tailMiddle << "contour";
        QTest::newRow("80%: tail filled") << 80 << tailMiddle << "progress";
        QTest::newRow("80%: curve middle not yet") << 80 << curveMiddle << "contour";
        QTest::newRow("100%: curve filled") << 100 << curveMiddle << "progress";
        QTest::newRow("100%: top filled") << 100 << ringTop << "progress";
    }
    void progressFilling()
    {
        QFETCH(int, progress);
        QFETCH(QPoint, point);
        QFETCH(QString, expected);
        ZKQuorvelProgressBar bar(nullptr, true);
        // The size must stay 100x100, since the sample points are absolute pixels worked out for
        // it.
        bar.resize(100, 100);
        bar.setColorContour(kContour);
        bar.setColorProgress(kProgress);
        bar.setProgress(progress);
        QCOMPARE(colourAt(renderBar(bar), point), expected);
    }

    void colourPropertiesNotify()
    {
        ZKQuorvelProgressBar bar(nullptr, true);
        QSignalSpy changed(&bar, &ZKQuorvelProgressBar::colorProgressChanged);
        // setProperty returns true only for a declared, writable property, so this also checks the
        // declaration. The second, equal assignment must stay silent, which leaves the count at 1.
        QVERIFY(bar.setProperty("colorProgress", kProgress));
        QVERIFY(bar.setProperty("colorProgress", kProgress));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(bar.colorProgress(), kProgress);
    }

    // Calls the timeout slot by hand. No event loop runs in this test, so the bar's own timer
    // cannot slip in an extra step.
    void indicatorSteps()
    {
        ZKQuorvelProgressBar bar(nullptr, false);
        bar.setColorContour(kContour);
        bar.setColorProgress(kProgress);

        // 95 + 10 is out of range, so a step there changes nothing.
        bar.setProgress(95);
        bar.onBlinkTimerTimeout();
        QCOMPARE(bar.progress(), 95);

        bar.setProgress(0);
        // Ten steps of 10 lead from 0 to exactly 100, and the colours must not change on the way.
        for (int step = 1; step <= 10; ++step) {
            bar.onBlinkTimerTimeout();
            QCOMPARE(bar.progress(), step * 10);
        }
        QCOMPARE(bar.colorProgress(), kProgress);
        // The step after 100 starts again at 0 and swaps the two colours, so the next round paints
        // over the last one in the other colour.
        bar.onBlinkTimerTimeout();
        QCOMPARE(bar.progress(), 0);
        QCOMPARE(bar.colorProgress(), kContour);
        QCOMPARE(bar.colorContour(), kProgress);
    }

    void indicatorRunsByItself()
    {
        ZKQuorvelProgressBar bar(nullptr, false);
        bar.setProgress(0);
        // The bar is never shown, so its timer has to run from construction. Reaching 30 takes
        // three steps of 10, which a single tick could not do; the macro runs the event loop while
        // it waits.
        QTRY_VERIFY(bar.progress() >= 30);
    }

    // Hidden (itself or with its window), the indicator's timer stops; shown
    // again, it goes on.
    void indicatorWaitsWhileHidden_data()
    {
        QTest::addColumn<bool>("hideTheWindow");
        QTest::newRow("indicator hidden") << false;
        QTest::newRow("window hidden") << true;
    }
    void indicatorWaitsWhileHidden()
    {
        QFETCH(bool, hideTheWindow);
        QWidget window;
        window.resize(100, 100);
        auto *bar = new ZKQuorvelProgressBar(&window, false);
        bar->setProgress(0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The timer is found by type, as the first QTimer among the bar's children, so a second
        // timer in the widget could make this lookup pick the wrong one.
        auto *timer = bar->findChild<QTimer *>();
        QVERIFY(timer && timer->isActive());

        // Hiding the window also sends a hide event to its visible children, so both branches
        // should reach the bar in the same way.
        hideTheWindow ? window.hide() : bar->hide();
        QTRY_VERIFY(!timer->isActive());
        // Read after the timer has stopped; taken earlier, a last tick could still change the
        // progress and spoil the comparison below.
        const int paused = bar->progress();

        hideTheWindow ? window.show() : bar->show();
        QVERIFY(timer->isActive());
        // Compares for difference, not for growth, because a step from 100 goes back to 0.
        QTRY_VERIFY(bar->progress() != paused);
    }

    void numberEditStepping()
    {
        ZkNumberEdit picker;
        for (const char *item : {"one", "two", "three"})
            picker.addMyItem(QString::fromLatin1(item));
        // Adding an item also makes it current, so after three additions the last one is shown.
        QCOMPARE(picker.getCurrentItem(), QStringLiteral("three"));
        // Created after the items are added, so that it counts signals from the arrows alone.
        QSignalSpy changed(&picker, &ZkNumberEdit::sgItemChanged);

        // At the last item the down arrow does nothing.
        QTest::mouseClick(arrow(&picker, "downArrow"), Qt::LeftButton);
        QCOMPARE(picker.getCurrentItem(), QStringLiteral("three"));
        QCOMPARE(changed.count(), 0);

        // Up moves towards the start of the list: "three" to "two" to "one", with one signal a
        // step. The counts below are running totals.
        QTest::mouseClick(arrow(&picker, "upArrow"), Qt::LeftButton);
        QTest::mouseClick(arrow(&picker, "upArrow"), Qt::LeftButton);
        QCOMPARE(picker.getCurrentItem(), QStringLiteral("one"));
        QCOMPARE(changed.count(), 2);

        // At the first item the up arrow does nothing: no wrap-around.
        QTest::mouseClick(arrow(&picker, "upArrow"), Qt::LeftButton);
        QCOMPARE(picker.getCurrentItem(), QStringLiteral("one"));
        QCOMPARE(changed.count(), 2);

        QTest::mouseClick(arrow(&picker, "downArrow"), Qt::LeftButton);
        QCOMPARE(picker.getCurrentItem(), QStringLiteral("two"));
        QCOMPARE(changed.count(), 3);
    }

    void numberEditWithoutAUsableItem_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("shown");
        // A null string marks the row that leaves the label as the widget set it; the other row
        // writes a text that no item has.
        QTest::newRow("no items") << QStringList {} << QString();
        QTest::newRow("shown text not in the list") << QStringList {"one", "two"} << QStringLiteral("zero");
    }
    void numberEditWithoutAUsableItem()
    {
        // Regression: the arrows read outside the list in these states.
        QFETCH(QStringList, items);
        QFETCH(QString, shown);
        ZkNumberEdit picker;
        for (const QString &item : items)
            picker.addMyItem(item);
        auto *value = picker.findChild<QLabel *>(QStringLiteral("value"));
        // Writing to the label directly gets round addMyItem and puts the picker in a state where
        // the shown text has no index in the list.
        if (!shown.isNull())
            value->setText(shown);
        const QString before = picker.getCurrentItem();
        QSignalSpy changed(&picker, &ZkNumberEdit::sgItemChanged);
        // The slots are called directly, so the result does not depend on the arrow labels. Both
        // must leave the text alone and emit nothing.
        picker.clickBtUp();
        picker.clickBtDn();
        QCOMPARE(picker.getCurrentItem(), before);
        QCOMPARE(changed.count(), 0);
    }

    void selfDestructChooser()
    {
        Msg_SD_Widget chooser;
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        auto *once = chooser.findChild<QRadioButton *>(QStringLiteral("onceButton"));
        auto *always = chooser.findChild<QRadioButton *>(QStringLiteral("alwaysButton"));
        auto *off = chooser.findChild<QRadioButton *>(QStringLiteral("offButton"));
        auto *oncePicker = chooser.findChild<ZkNumberEdit *>(QStringLiteral("oncePicker"));
        auto *alwaysPicker = chooser.findChild<ZkNumberEdit *>(QStringLiteral("alwaysPicker"));
        QVERIFY(once && always && off && oncePicker && alwaysPicker);
        // isHidden() tells whether the picker itself was hidden, whereas isVisible() would also
        // depend on its parents.
        QVERIFY(oncePicker->isHidden() && alwaysPicker->isHidden());

        QList<QPair<int, int>> reported;
        // The type is stored as an int so that the pairs can be compared with the plain numbers in
        // the expected list.
        connect(&chooser, &Msg_SD_Widget::sgGetTimeMsg, this,
                [&](Msg_SD_Widget::TYPE_SD_MSG type, int time) { reported << qMakePair(int(type), time); });

        QTest::mouseClick(once, Qt::LeftButton);
        QVERIFY(!oncePicker->isHidden() && alwaysPicker->isHidden());
        // The buttons carry their state in a property spelled "cliked"; the lookup is by string,
        // so the spelling must match the widget's.
        QCOMPARE(once->property("cliked").toBool(), true);
        QCOMPARE(always->property("cliked").toBool(), false);
        QCOMPARE(off->property("cliked").toBool(), false);

        QTest::mouseClick(arrow(oncePicker, "upArrow"), Qt::LeftButton);

        QTest::mouseClick(always, Qt::LeftButton);
        QVERIFY(oncePicker->isHidden() && !alwaysPicker->isHidden());
        QCOMPARE(always->property("cliked").toBool(), true);
        QCOMPARE(once->property("cliked").toBool(), false);

        QTest::mouseClick(arrow(alwaysPicker, "upArrow"), Qt::LeftButton);
        QTest::mouseClick(arrow(alwaysPicker, "upArrow"), Qt::LeftButton);

        QTest::mouseClick(off, Qt::LeftButton);
        QVERIFY(oncePicker->isHidden() && alwaysPicker->isHidden());
        QCOMPARE(off->property("cliked").toBool(), true);
        QCOMPARE(always->property("cliked").toBool(), false);

        // Choosing a type reports its picker's current time at once: a day, 86400. One step up
        // gives six hours, 21600, and a second gives an hour, 3600. The second type starts at a
        // day again although the first picker was moved, so the pickers are independent. Off
        // reports type 0 with time 0.
        const QList<QPair<int, int>> expected {{1, 86400}, {1, 21600}, {2, 86400},
                                               {2, 21600}, {2, 3600},  {0, 0}};
        QCOMPARE(reported, expected);
    }

    void selfDestructResetToOff()
    {
        Msg_SD_Widget chooser;
        chooser.show();
        auto *once = chooser.findChild<QRadioButton *>(QStringLiteral("onceButton"));
        auto *off = chooser.findChild<QRadioButton *>(QStringLiteral("offButton"));
        QTest::mouseClick(once, Qt::LeftButton);
        // Confirms the starting state, without which the later check that the button is unchecked
        // would prove nothing.
        QVERIFY(once->isChecked());

        // The click above has already reported, so the spy starts here and must see one signal
        // from the reset, not one for each button that changes.
        QSignalSpy reported(&chooser, &Msg_SD_Widget::sgGetTimeMsg);
        chooser.setNoneTypeMsg();
        QVERIFY(!once->isChecked());
        QVERIFY(off->isChecked());
        QCOMPARE(reported.count(), 1);
        QCOMPARE(reported.at(0).at(0).value<Msg_SD_Widget::TYPE_SD_MSG>(), Msg_SD_Widget::SD_NONE);
        QCOMPARE(reported.at(0).at(1).toInt(), 0);
        QVERIFY(chooser.findChild<ZkNumberEdit *>(QStringLiteral("oncePicker"))->isHidden());
    }

    void lifetimes_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::newRow("one second") << false << " 1 сек" << 1;
        QTest::newRow("thirty minutes") << false << "30 мин" << 1800;
        QTest::newRow("six hours") << false << " 6 час" << 21600;
        QTest::newRow("a day") << false << " сутки" << 86400;
        // The match is exact, blank included: " 1 сек" gives 1 while "1 сек" gives 0, the answer
        // for an unknown text.
        QTest::newRow("without the leading blank") << false << "1 сек" << 0;
        QTest::newRow("English text while Russian is active") << false << " 1 hour" << 0;
        QTest::newRow("English catalogue: hour") << true << " 1 hour" << 3600;
        QTest::newRow("English catalogue: day") << true << " day" << 86400;
        QTest::newRow("Russian text while English is active") << true << " сутки" << 0;
    }
    void lifetimes()
    {
        QFETCH(bool, english);
        QFETCH(QString, text);
        QFETCH(int, seconds);
        // Declared before the chooser and therefore destroyed after it, so the catalogue lasts as
        // long as the widget does.
        QTranslator translator;
        if (english) {
            QVERIFY(translator.load(QStringLiteral(":/translations/en.qm")));
            // Must come before the chooser is built, which fills its pickers with texts in the
            // language active at that time. Without a catalogue the Russian source texts stay in
            // effect.
            QCoreApplication::installTranslator(&translator);
        }
        Msg_SD_Widget chooser;
        QCOMPARE(chooser.getTimeByItem(text), seconds);
        QCOMPARE(chooser.findChild<ZkNumberEdit *>(QStringLiteral("oncePicker"))->getCurrentItem(),
                 english ? QStringLiteral(" day") : QStringLiteral(" сутки"));
        // The translator belongs to the whole application, and leaving it installed would turn
        // later texts English. For the Russian rows, where it was never installed, the call does
        // nothing.
        QCoreApplication::removeTranslator(&translator);
    }

    void listWidgetMarksSelectedRows()
    {
        ZKListWidget list;
        QList<QWidget *> rows;
        for (int i = 0; i < 3; ++i) {
            // Giving the list as parent appends the item and hands it over to the list;
            // setItemWidget does the same for the row widget, so nothing is deleted here.
            auto *item = new QListWidgetItem(&list);
            auto *row = new QLabel(QStringLiteral("row %1").arg(i));
            list.setItemWidget(item, row);
            rows << row;
        }
        list.setCurrentRow(0);
        QCOMPARE(rows[0]->property("selection").toBool(), true);
        list.setCurrentRow(2);
        QCOMPARE(rows[2]->property("selection").toBool(), true);
        QCOMPARE(rows[0]->property("selection").toBool(), false);
        // A row never selected must not have the property at all. toBool() would be false for a
        // missing property too, hence isValid().
        QVERIFY(!rows[1]->property("selection").isValid());
    }

    void listWidgetContextMenu_data()
    {
        QTest::addColumn<int>("currentRow");
        QTest::newRow("current row reported, not the row under the mouse") << 1;
        QTest::newRow("no current row") << -1;
    }
    void listWidgetContextMenu()
    {
        QFETCH(int, currentRow);
        ZKListWidget list;
        list.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        list.setCurrentRow(currentRow);
        list.resize(200, 200);
        QList<QPair<QListWidgetItem *, QPoint>> requested;
        connect(&list, &ZKListWidget::sgItemContextMenu, this,
                [&](QListWidgetItem *item, const QPoint &pos) { requested << qMakePair(item, pos); });

        // This point lies over the first row while row 1 is current, and the global point is far
        // from it, so a mix-up of rows or of coordinates shows.
        const QPoint local(5, 2);
        const QPoint global(400, 300);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, global);
        // Item views receive mouse and menu events through their viewport. sendEvent delivers at
        // once, so the results can be checked on the next lines.
        QCoreApplication::sendEvent(list.viewport(), &event);

        QVERIFY(event.isAccepted());
        QCOMPARE(requested.count(), 1);
        // Without a current row the signal still comes once, carrying a null item, which receivers
        // must be ready for.
        QCOMPARE(requested.at(0).first, currentRow < 0 ? nullptr : list.item(currentRow));
        QCOMPARE(requested.at(0).second, global);
    }

    void textIconButtonClicks_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("releaseAt");
        QTest::addColumn<int>("clicks");
        QTest::newRow("left, released inside") << int(Qt::LeftButton) << QPoint(10, 10) << 1;
        QTest::newRow("left, released outside") << int(Qt::LeftButton) << QPoint(60, 10) << 0;
        QTest::newRow("right, released inside") << int(Qt::RightButton) << QPoint(10, 10) << 0;
    }
    void textIconButtonClicks()
    {
        QFETCH(int, button);
        QFETCH(QPoint, releaseAt);
        QFETCH(int, clicks);
        ZKTextIconButton iconButton(QStringLiteral("Создать чат"),
                                    QStringLiteral(":/style/newStyle/pics/contact-list/search.svg"));
        QCOMPARE(iconButton.sizeHint(), QSize(28, 28));
        // At 28x28 the point (10, 10) is inside and (60, 10) outside. A wider button would turn
        // the outside release into a click.
        iconButton.resize(iconButton.sizeHint());
        QSignalSpy clicked(&iconButton, &ZKTextIconButton::clicked);
        QTest::mousePress(&iconButton, Qt::MouseButton(button), Qt::NoModifier, QPoint(10, 10));
        QTest::mouseRelease(&iconButton, Qt::MouseButton(button), Qt::NoModifier, releaseAt);
        QCOMPARE(clicked.count(), clicks);
    }

    void textIconButtonHover()
    {
        ZKTextIconButton iconButton(QStringLiteral("Создать чат"),
                                    QStringLiteral(":/style/newStyle/pics/contact-list/search.svg"));
        QVERIFY(iconButton.hasMouseTracking());
        // Sent by hand, so the test does not depend on where the real cursor is.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&iconButton, &enter);
        QCOMPARE(iconButton.property("hovered").toBool(), true);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&iconButton, &leave);
        QCOMPARE(iconButton.property("hovered").toBool(), false);
    }
};

// The class is declared in a .cpp, so its generated meta-object code has to be included at the end
// of this same source.
QUORVEL_TEST_MAIN(TestPickers)
#include "tst_pickers.moc"
