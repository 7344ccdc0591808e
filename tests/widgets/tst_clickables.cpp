/*
 * Drives small clickable, label and tooltip widgets with synthetic events and checks which signals
 * they emit, in what order, and what they paint or display. Most mouse and hover events go
 * straight to the widget through sendMouse and sendPlain, so those tests need neither a real
 * pointer nor a visible window. SignalLog gathers the signals of one or more senders into a single
 * list, which makes their relative order comparable. The tooltip tests do show their label and run
 * the event loop, because the tooltip appears only after a delay.
 */
#include "ClickableLabel.h"
#include "QPaintedWidgetClick.h"
#include "QWidgetClick.h"
#include "QZKLabel.h"
#include "SharedDefaults.h"
#include "TestRunner.h"
#include "TimeLabel.h"
#include "ToolTipLabel.h"
#include "ZKClickableFrame.h"
#include "ZKElidedLabel.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>
#include <QtTest>

namespace {

// Records the names of the signals it is attached to, in emission order.
class SignalLog : public QObject
{
public:
    QStringList names;

    // The connected lambda takes no arguments, so a signal of any signature can be watched. The
    // log itself is the connection's context object, so destroying it disconnects everything it
    // watches.
    template<class Sender, class Signal> void watch(Sender *sender, Signal signal, const QString &name)
    {
        connect(sender, signal, this, [this, name] { names << name; });
    }
};

// Delivers one mouse event at the widget's centre, synchronously, so its effects can be checked as
// soon as the call returns. No matching event is added: a caller that wants a whole click must
// send press and release itself.
void sendMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button)
{
    const QPoint pos = widget->rect().center();
    // The last button argument is the set of buttons still held after the event. It includes the
    // button on a press or double click, but is empty on a release, as Qt reports it.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void sendPlain(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(widget, &event);
}

// Receives the keys that its children leave unhandled.
class KeySink : public QWidget
{
public:
    int keys = 0;

protected:
    // The event is not ignored here, so a key that reaches this widget stops and is counted once.
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

} // namespace

class TestClickables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void widgetClickMouse_data()
    {
        // Event types travel as plain ints, and the test casts them back before sending.
        QTest::addColumn<QList<int>>("events");
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("expected");
        const int press = QEvent::MouseButtonPress;
        const int release = QEvent::MouseButtonRelease;
        const int dbl = QEvent::MouseButtonDblClick;
        QTest::newRow("left press: left signal before clicked")
            << QList<int> {press} << int(Qt::LeftButton) << QStringList {"leftButtonClicked", "clicked"};
        QTest::newRow("right press: clicked only")
            << QList<int> {press} << int(Qt::RightButton) << QStringList {"clicked"};
        // Qt reports the second press of a double click as MouseButtonDblClick, not as another
        // press. The four events therefore contain a single press, and "clicked" is expected once.
        QTest::newRow("left double click: one clicked, then dblclicked")
            << QList<int> {press, release, dbl, release} << int(Qt::LeftButton)
            << QStringList {"leftButtonClicked", "clicked", "dblclicked"};
        QTest::newRow("release alone: nothing")
            << QList<int> {release} << int(Qt::LeftButton) << QStringList {};
    }
    void widgetClickMouse()
    {
        QFETCH(QList<int>, events);
        QFETCH(int, button);
        QFETCH(QStringList, expected);

        QWidgetClick widget;
        SignalLog log;
        log.watch(&widget, &QWidgetClick::clicked, "clicked");
        log.watch(&widget, &QWidgetClick::leftButtonClicked, "leftButtonClicked");
        log.watch(&widget, &QWidgetClick::dblclicked, "dblclicked");
        for (int type : events)
            sendMouse(&widget, QEvent::Type(type), Qt::MouseButton(button));
        QCOMPARE(log.names, expected);
    }

    void widgetClickIsDialogWindow()
    {
        // A plain QWidget without a parent would report Qt::Window, so Qt::Dialog has to come from
        // the class itself.
        QWidgetClick widget;
        QCOMPARE(widget.windowType(), Qt::Dialog);
    }

    void widgetClickWindowAndVisibility()
    {
        QWidgetClick widget;
        SignalLog log;
        log.watch(&widget, &QWidgetClick::sgActivated, "activated");
        log.watch(&widget, &QWidgetClick::sgDeactivated, "deactivated");
        log.watch(&widget, &QWidgetClick::sgShow, "show");
        log.watch(&widget, &QWidgetClick::sgHide, "hide");
        log.watch(&widget, &QWidgetClick::sgEnter, "enter");
        log.watch(&widget, &QWidgetClick::sgLeave, "leave");

        sendPlain(&widget, QEvent::WindowActivate);
        sendPlain(&widget, QEvent::WindowDeactivate);
        sendPlain(&widget, QEvent::Enter);
        // The property is read between the two events, since the final log would not show whether
        // it was already set while the pointer was inside.
        QCOMPARE(widget.property("hover").toBool(), true);
        sendPlain(&widget, QEvent::Leave);
        QCOMPARE(widget.property("hover").toBool(), false);
        // Show and hide events are sent from within these calls, so both names are logged without
        // waiting for the window to be exposed.
        widget.show();
        widget.hide();
        QCOMPARE(log.names, (QStringList {"activated", "deactivated", "enter", "leave", "show", "hide"}));
    }

    void widgetClickKeepsKeysFromParent()
    {
        KeySink parent;
        auto *widget = new QWidgetClick(&parent);
        // keyClick sends a press and a release, so a count of one also shows that the release does
        // not emit sgKeyPress.
        QSignalSpy keys(widget, &QWidgetClick::sgKeyPress);
        QTest::keyClick(widget, Qt::Key_A);
        QCOMPARE(keys.count(), 1);
        QCOMPARE(parent.keys, 0);
    }

    void widgetClickReportsTimers()
    {
        QWidgetClick widget;
        QSignalSpy ticks(&widget, &QWidgetClick::timer);
        // The timer is started on the widget from outside, so the signal must report timer events
        // in general. The wait runs the event loop until the first tick or the time limit.
        const int id = widget.startTimer(1);
        QVERIFY(ticks.wait(QuorvelTest::kEventWait));
        widget.killTimer(id);
    }

    void paintedWidgetReportsBaseClassName()
    {
        QPaintedWidgetClick widget;
        // Qt style sheets match type selectors against this name, so rules written for
        // QWidgetClick also apply to the painted subclass. Declaring Q_OBJECT in the subclass
        // would change the name.
        QCOMPARE(QString::fromLatin1(widget.metaObject()->className()), QStringLiteral("QWidgetClick"));
    }

    void paintedWidgetAnchorsCornerPictures_data()
    {
        QTest::addColumn<QSize>("size");
        // At 300 by 240 the pictures, 140 and 101 wide, leave a gap between them. At 60 by 50 each
        // covers the whole widget, so they overlap completely.
        QTest::newRow("larger than both pictures") << QSize(300, 240);
        QTest::newRow("smaller than both pictures") << QSize(60, 50);
    }
    void paintedWidgetAnchorsCornerPictures()
    {
        QFETCH(QSize, size);
        // Both pictures are converted to the format of the render target, so pixels are compared
        // without differences from premultiplying alpha.
        const QImage topLeft = QImage(SharedDefaults::picturePath("wnd/topleft.png"))
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage bottomRight = QImage(SharedDefaults::picturePath("wnd/bottomright.png"))
                                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!topLeft.isNull() && !bottomRight.isNull());
        // The coordinates below are computed from these sizes, so replacing a picture with one of
        // another size means changing the numbers there as well.
        QCOMPARE(topLeft.size(), QSize(140, 94));
        QCOMPARE(bottomRight.size(), QSize(101, 150));

        QPaintedWidgetClick widget;
        widget.resize(size);
        QImage painted(size, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        // DrawChildren leaves out DrawWindowBackground, so the palette background is not filled in
        // behind the pictures.
        widget.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);

        // Each picture keeps its natural size and meets its own corner; only
        // what fits is shown.
        const int w = size.width();
        const int h = size.height();
        // A point is compared only outside the area of the bottom-right picture. At 300 by 240
        // that area starts at (199, 90), so all three points count, the last being (139, 47). At
        // 60 by 50 it starts at (-41, -100), so none does and that row checks only the
        // bottom-right picture.
        for (const QPoint &p : {QPoint(0, 0), QPoint(10, 12), QPoint(qMin(w, 140) - 1, qMin(h, 94) / 2)})
            if (p.x() < w - 101 || p.y() < h - 150)
                QCOMPARE(painted.pixel(p), topLeft.pixel(p));
        // Points are measured back from the bottom-right corner, so one offset addresses the same
        // spot in widget and picture. At 300 by 240 the third offset is (50, 50), which gives
        // (250, 190) in the widget and (51, 100) in the picture.
        for (const QPoint &fromEnd :
             {QPoint(1, 1), QPoint(8, 9), QPoint(qMin(w, 101) / 2, qMin(h, 150) / 3)}) {
            const QPoint inWidget(w - fromEnd.x(), h - fromEnd.y());
            const QPoint inPicture(101 - fromEnd.x(), 150 - fromEnd.y());
            QCOMPARE(painted.pixel(inWidget), bottomRight.pixel(inPicture));
        }
    }

    void clickableLabel_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("expected");
        // The expected order has clicked before released, the reverse of QAbstractButton, so code
        // that relies on a button's order would behave differently here.
        QTest::newRow("left click") << int(Qt::LeftButton) << QStringList {"pressed", "clicked", "released"};
        QTest::newRow("right click") << int(Qt::RightButton) << QStringList {};
        QTest::newRow("middle click") << int(Qt::MiddleButton) << QStringList {};
    }
    void clickableLabel()
    {
        QFETCH(int, button);
        QFETCH(QStringList, expected);
        ClickableLabel label(QStringLiteral("eye"));
        SignalLog log;
        log.watch(&label, &ClickableLabel::pressed, "pressed");
        log.watch(&label, &ClickableLabel::clicked, "clicked");
        log.watch(&label, &ClickableLabel::released, "released");
        QTest::mouseClick(&label, Qt::MouseButton(button));
        QCOMPARE(log.names, expected);
    }

    // Both classes share one log and must behave alike. The presses use the right and middle
    // buttons to show that clicked is not limited to the left one. The double clicks arrive
    // without a press before them, so each may add only its own signal.
    void zkLabelAndFrame()
    {
        QZKLabel label(QStringLiteral("link"));
        ZKClickableFrame frame;
        SignalLog log;
        log.watch(&label, &QZKLabel::clicked, "label clicked");
        log.watch(&label, &QZKLabel::dblclicked, "label dblclicked");
        log.watch(&label, &QZKLabel::enterMouse, "label enter");
        log.watch(&label, &QZKLabel::leaveMouse, "label leave");
        log.watch(&frame, &ZKClickableFrame::clicked, "frame clicked");
        log.watch(&frame, &ZKClickableFrame::dblclicked, "frame dblclicked");
        log.watch(&frame, &ZKClickableFrame::enterMouse, "frame enter");
        log.watch(&frame, &ZKClickableFrame::leaveMouse, "frame leave");

        sendMouse(&label, QEvent::MouseButtonPress, Qt::RightButton);
        sendMouse(&label, QEvent::MouseButtonDblClick, Qt::LeftButton);
        sendPlain(&label, QEvent::Enter);
        QCOMPARE(label.property("hover").toBool(), true);
        sendPlain(&label, QEvent::Leave);
        QCOMPARE(label.property("hover").toBool(), false);
        sendMouse(&frame, QEvent::MouseButtonPress, Qt::MiddleButton);
        sendMouse(&frame, QEvent::MouseButtonDblClick, Qt::LeftButton);
        sendPlain(&frame, QEvent::Enter);
        sendPlain(&frame, QEvent::Leave);

        QCOMPARE(log.names,
                 (QStringList {"label clicked", "label dblclicked", "label enter", "label leave",
                               "frame clicked", "frame dblclicked", "frame enter", "frame leave"}));
    }

    void elidedLabel_data()
    {
        // Pixels to add to the text's full width. A negative value is a marker for half the full
        // width, not an amount to subtract.
        QTest::addColumn<int>("extraWidth");
        QTest::addColumn<bool>("elided");
        QTest::newRow("room to spare") << 40 << false;
        QTest::newRow("half the width") << -1 << true;
    }
    void elidedLabel()
    {
        QFETCH(int, extraWidth);
        QFETCH(bool, elided);
        const QString text = QStringLiteral("quarterly-report-final-version.pdf");
        ZKElidedLabel label(text);
        // Measured with the label's own font, so the widths hold whatever font the platform
        // supplies.
        const int full = label.fontMetrics().horizontalAdvance(text);
        label.resize(extraWidth < 0 ? full / 2 : full + extraWidth, 20);

        const QString shown = label.elidedText();
        if (!elided) {
            QCOMPARE(shown, text);
        } else {
            // The shortened text must be a true prefix of the original plus one ellipsis character
            // (U+2026), so the cut is at the end. The size check rules out a lone ellipsis, which
            // would pass the prefix check with an empty prefix.
            QVERIFY(shown.endsWith(QChar(0x2026)));
            QVERIFY(shown.size() > 1);
            QVERIFY(text.startsWith(shown.chopped(1)));
            QVERIFY(label.fontMetrics().horizontalAdvance(shown) <= label.width());
        }
        // The own text never leaks into the inherited label text.
        QVERIFY(label.QLabel::text().isEmpty());
        label.setText(QStringLiteral("other.txt"));
        QVERIFY(label.QLabel::text().isEmpty());
        QCOMPARE(label.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }

    void timeLabel_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<QString>("expected");
        // Seconds are cut off, not rounded: 09:05:59 stays 09:05.
        QTest::newRow("morning, seconds dropped") << QDateTime(QDate(2024, 3, 1), QTime(9, 5, 59)) << "09:05";
        QTest::newRow("last minute of the day") << QDateTime(QDate(2024, 3, 1), QTime(23, 59, 1)) << "23:59";
        QTest::newRow("UTC value shown as stored")
            << QDateTime(QDate(2024, 3, 1), QTime(0, 7), Qt::UTC) << "00:07";
        // The stored clock time is expected, with no conversion: in UTC this value would read
        // 09:30.
        QTest::newRow("offset value shown as stored")
            << QDateTime(QDate(2024, 3, 1), QTime(14, 30), Qt::OffsetFromUTC, 5 * 3600) << "14:30";
    }
    void timeLabel()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(QString, expected);
        TimeLabel fromDateTime(dateTime);
        QCOMPARE(fromDateTime.text(), expected);
        // A QTime carries no zone or offset, so equal texts from both constructors confirm that
        // the QDateTime one ignores them too.
        TimeLabel fromTime(dateTime.time());
        QCOMPARE(fromTime.text(), expected);
        QCOMPARE(fromTime.textInteractionFlags(), Qt::NoTextInteraction);
        QCOMPARE(fromTime.contentsMargins(), QMargins());
        QVERIFY(TimeLabel().text().isEmpty());
    }

    void toolTipLabelDefaults()
    {
        ToolTipLabel label(QStringLiteral("3.8.7"));
        QCOMPARE(label.delay(), 5000);
        // The largest 32-bit int, in milliseconds, so the tooltip has practically no time limit of
        // its own.
        QCOMPARE(label.toolTipDuration(), 2147483647);
        label.setToolTip(QStringLiteral("build 42"));
        // QWidget::toolTip() is not virtual, so this call and the qualified one below can read
        // different texts. The label keeps its own and leaves the inherited one empty.
        QCOMPARE(label.toolTip(), QStringLiteral("build 42"));
        // The platform must never show a tooltip for the label by itself.
        QVERIFY(label.QWidget::toolTip().isEmpty());
    }

    void toolTipLeftEarlyShowsNothing()
    {
        int asked = 0;
        ToolTipLabel label([&asked] {
            ++asked;
            return QStringLiteral("version 3.8.7");
        });
        label.setDelay(40);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));

        sendPlain(&label, QEvent::Enter);
        sendPlain(&label, QEvent::Leave);
        // Five times the 40 ms delay, so a timer that Leave failed to cancel would have fired by
        // now and raised the counter.
        QTest::qWait(200);
        QCOMPARE(asked, 0);
        QVERIFY(!QToolTip::isVisible());
    }

    void toolTipShownAfterDelay_data()
    {
        QTest::addColumn<bool>("useGetter");
        QTest::newRow("text from the getter") << true;
        QTest::newRow("own tooltip text") << false;
    }
    void toolTipShownAfterDelay()
    {
        QFETCH(bool, useGetter);
        int asked = 0;
        QString current = QStringLiteral("first");
        ToolTipLabel label(QStringLiteral("3.8.7"));
        if (useGetter) {
            // The getter captures by reference, so assigning to "current" later changes what it
            // returns without setting it again.
            label.setToolTipTextGetter([&] {
                ++asked;
                return current;
            });
        } else {
            label.setToolTip(current);
        }
        label.setDelay(20);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));

        sendPlain(&label, QEvent::Enter);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("first"));
        sendPlain(&label, QEvent::Leave);
        // Waiting for the tooltip to vanish matters for the second round: if it were still up, the
        // next visibility check would pass on the old one.
        QTRY_VERIFY(!QToolTip::isVisible());

        if (!useGetter)
            return;
        // The getter is asked again each time the tooltip is about to show.
        current = QStringLiteral("second");
        sendPlain(&label, QEvent::Enter);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("second"));
        // One call per showing: two rounds of Enter give exactly two calls.
        QCOMPARE(asked, 2);
        sendPlain(&label, QEvent::Leave);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void toolTipEmptyGetterShowsNothing()
    {
        int asked = 0;
        ToolTipLabel label([&asked] {
            ++asked;
            return QString();
        });
        label.setDelay(20);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        sendPlain(&label, QEvent::Enter);
        // Reaching one call proves that the delay has run out, so the check below does not pass
        // merely because it came too early.
        QTRY_COMPARE(asked, 1);
        QVERIFY(!QToolTip::isVisible());
    }
};

QUORVEL_TEST_MAIN(TestClickables)
#include "tst_clickables.moc"
