/*
 * Exercises a strip that shows one named banner at a time, then two concrete banners: one counts
 * down to a reconnection, the other offers an update. The strip tests share a fixture rebuilt
 * around each test function, with two recording banners registered under "first" and "second". The
 * other tests build their own banner on the stack, find its labels and buttons by object name, and
 * watch its signals with spies. Timing is controlled through the tick interval: a tiny one lets
 * the real timer run out, a huge one leaves the ticks to the test.
 */
#include "AlertsWidget.h"
#include "ConnectionAlertWidget.h"
#include "ScriptedPrompt.h"
#include "ShownVersion.h"
#include "TestRunner.h"
#include "UpdateAlertWidget.h"
#include "Updater.h"
#include "ZKQuorvelProgressBar.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// A banner that records the texts it was prepared with.
class TextAlert : public AlertWidget
{
public:
    // Grows by one entry per call, so comparing the whole list also catches a banner prepared
    // twice or prepared too early.
    QStringList prepared;
    void prepareToShow(const QString &text) override { prepared << text; }
};

// The search goes through the whole tree below the banner. The result is dereferenced at once, so
// the name must belong to an existing QLabel.
QString labelText(QWidget *banner, const char *name)
{
    return banner->findChild<QLabel *>(QLatin1String(name))->text();
}

} // namespace

// Qt Test runs the private slots one by one, calling init() before and cleanup() after each test
// function and each data row. The fixture therefore carries nothing from one test to the next.
class TestAlerts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child, so it is valid only between init() and cleanup().
    AlertsWidget *m_strip = nullptr;
    // A QPointer turns null when its banner is deleted, which lets the tests prove that a hidden
    // or replaced banner still exists and lets cleanup() delete without freeing twice.
    QPointer<TextAlert> m_first;
    QPointer<TextAlert> m_second;

private Q_SLOTS:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_strip = new AlertsWidget(m_window.get());
        // Feeds the strip's own signal back into its visibility. It is connected before the
        // banners are added, so a toggle emitted by the calls below is not lost.
        connect(m_strip, &AlertsWidget::toggleMe, m_strip, &AlertsWidget::setVisible);
        m_first = new TextAlert;
        m_second = new TextAlert;
        // Adding under a name that is not being shown must not prepare the banner: later tests
        // expect the recorded list to hold only texts from showAlert(), or nothing.
        m_strip->addAlert(QStringLiteral("first"), m_first, QString());
        m_strip->addAlert(QStringLiteral("second"), m_second, QString());
        // isVisible() is true only if the parents are shown too, so without this the visibility
        // checks on the strip could not succeed.
        m_window->show();
    }

    void cleanup()
    {
        // Destroys the strip along with the window. Banners parented inside that tree die here and
        // null their pointers, making the deletes below harmless; banners outside the tree are
        // freed by those deletes.
        m_window.reset();
        delete m_first.data();
        delete m_second.data();
    }

    void stripShowsOneBannerAtATime()
    {
        QVERIFY(!m_strip->isVisible());
        m_strip->showAlert(QStringLiteral("first"), QStringLiteral("a"));
        QVERIFY(m_strip->isVisible());
        QCOMPARE(m_strip->currentAlert(), m_first.data());
        QCOMPARE(m_first->prepared, QStringList({"a"}));

        m_strip->showAlert(QStringLiteral("second"), QStringLiteral("b"));
        QCOMPARE(m_strip->currentAlert(), m_second.data());

        // Hiding the current banner shows the other; hiding that too hides the strip.
        m_strip->hideAlert(QStringLiteral("second"));
        QCOMPARE(m_strip->currentAlert(), m_first.data());
        QVERIFY(m_strip->isVisible());
        m_strip->hideAlert(QStringLiteral("first"));
        QVERIFY(!m_strip->isVisible());
        QCOMPARE(m_strip->currentAlert(), nullptr);
        QVERIFY(m_first); // hidden, not deleted
    }

    // Showing, hiding and removing under an unregistered name must all leave the strip hidden and
    // the registered banners untouched.
    void unknownNamesChangeNothing()
    {
        m_strip->showAlert(QStringLiteral("nobody"), QStringLiteral("x"));
        m_strip->hideAlert(QStringLiteral("nobody"));
        m_strip->removeAlert(QStringLiteral("nobody"));
        QVERIFY(!m_strip->isVisible());
        QVERIFY(m_first->prepared.isEmpty());
    }

    void addingUnderTheShownNameReplacesTheBanner()
    {
        m_strip->showAlert(QStringLiteral("first"), QStringLiteral("a"));
        auto *replacement = new TextAlert;
        // Because "first" is on display, the new banner takes its place at once and is prepared
        // with the text given here, without another showAlert().
        m_strip->addAlert(QStringLiteral("first"), replacement, QStringLiteral("new"));
        QCOMPARE(m_strip->currentAlert(), replacement);
        QCOMPARE(replacement->prepared, QStringList({"new"}));
        // The replaced banner is dropped from the strip but not deleted.
        QVERIFY(m_first);

        m_strip->removeAlert(QStringLiteral("first"));
        QVERIFY(!m_strip->isVisible());
        // After removal the name is unknown again. Showing it must not bring back the replacement
        // or the banner that held the name before it.
        m_strip->showAlert(QStringLiteral("first"), QString());
        QVERIFY(!m_strip->isVisible());
    }

    void countdownRequestsAReconnection()
    {
        ConnectionAlertWidget banner;
        // Set before prepareToShow(), which starts the countdown. With so short a tick, five ticks
        // pass well within the wait below.
        banner.setTickInterval(5);
        QSignalSpy reconnect(&banner, &ConnectionAlertWidget::reconnectToServer);
        auto *countdown = banner.findChild<QLabel *>(QStringLiteral("countdownLabel"));

        // Needed for the isVisible() checks on the child widgets, which would be false under a
        // hidden banner.
        banner.show();
        banner.prepareToShow(QStringLiteral("Network unreachable"));
        QCOMPARE(labelText(&banner, "helpErrorLabel"), QStringLiteral("Network unreachable"));
        // No events are processed between prepareToShow() and this line, so the timer cannot have
        // ticked yet and the label still holds its starting value.
        QCOMPARE(countdown->text(), QStringLiteral("5"));
        QVERIFY(banner.findChild<QPushButton *>(QStringLiteral("connectButton"))->isVisible());

        QVERIFY(reconnect.wait(QuorvelTest::kEventWait));
        // Running out must ask once and stop. The banner then swaps the countdown and connect
        // button for the progress bar, while the disconnect button stays available.
        QCOMPARE(reconnect.count(), 1);
        QVERIFY(!banner.isCountingDown());
        QCOMPARE(labelText(&banner, "captionLabel"), QStringLiteral("Переподключение..."));
        QVERIFY(!countdown->isVisible());
        QVERIFY(!banner.findChild<QPushButton *>(QStringLiteral("connectButton"))->isVisible());
        QVERIFY(banner.findChild<ZKQuorvelProgressBar *>()->isVisible());
        QVERIFY(banner.findChild<QPushButton *>(QStringLiteral("disconnectButton"))->isVisible());
    }

    void countdownReadsFiveToOne()
    {
        ConnectionAlertWidget banner;
        // Long enough that the real timer does not fire during the test; ticks come only from
        // calling the timeout slot by hand.
        banner.setTickInterval(60000);
        QSignalSpy reconnect(&banner, &ConnectionAlertWidget::reconnectToServer);
        banner.prepareToShow(QString());
        QStringList readings {labelText(&banner, "countdownLabel")};
        // The starting text plus four ticks gives five readings, 5 down to 1. Zero is never
        // displayed: the fifth tick, made after the loop, requests the reconnection instead.
        for (int tick = 0; tick < 4; ++tick) {
            banner.reconnectTimerTimeout();
            readings << labelText(&banner, "countdownLabel");
        }
        QCOMPARE(readings, QStringList({"5", "4", "3", "2", "1"}));
        QCOMPARE(reconnect.count(), 0);
        banner.reconnectTimerTimeout();
        QCOMPARE(reconnect.count(), 1);
    }

    void newErrorRestartsTheCountdown()
    {
        ConnectionAlertWidget banner;
        banner.setTickInterval(60000);
        banner.prepareToShow(QStringLiteral("first"));
        banner.reconnectTimerTimeout();
        banner.reconnectTimerTimeout();
        // Two ticks from 5 leave 3, so the return to 5 below can only come from the second
        // prepareToShow().
        QCOMPARE(banner.remainingSeconds(), 3);
        banner.prepareToShow(QStringLiteral("second"));
        QCOMPARE(banner.remainingSeconds(), 5);
        QCOMPARE(labelText(&banner, "countdownLabel"), QStringLiteral("5"));
        QCOMPARE(labelText(&banner, "helpErrorLabel"), QStringLiteral("second"));
        QVERIFY(banner.isCountingDown());
    }

    // The explanation may come from the server: markup in it is shown as
    // the characters it is made of, in the banner and in its tooltip.
    void explanationIsPlainText()
    {
        const QString text
            = QStringLiteral("<b>сервер</b> & <img src=\"x\"> <a href=\"http://x\">ссылка</a>");
        ConnectionAlertWidget banner;
        banner.setTickInterval(60000);
        banner.prepareToShow(text);
        const auto *help = banner.findChild<QLabel *>(QStringLiteral("helpErrorLabel"));
        QCOMPARE(help->textFormat(), Qt::PlainText);
        QCOMPARE(help->text(), text);
        // A tooltip may be interpreted as rich text, so it is parsed here as HTML and read back.
        // Unescaped markup would be swallowed, leaving for instance "сервер" without its <b> tags,
        // and the comparison would fail.
        QTextDocument tooltip;
        tooltip.setHtml(help->toolTip());
        QCOMPARE(tooltip.toPlainText(), text);
    }

    // Each row names a button and says whether it should emit reconnectToServer (true) or
    // disconnectFromServer (false).
    void buttonsStopTheCountdown_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("reconnects");
        QTest::newRow("connect") << QStringLiteral("connectButton") << true;
        QTest::newRow("disconnect") << QStringLiteral("disconnectButton") << false;
    }

    void buttonsStopTheCountdown()
    {
        QFETCH(QString, button);
        QFETCH(bool, reconnects);
        ConnectionAlertWidget banner;
        banner.setTickInterval(60000);
        QSignalSpy reconnect(&banner, &ConnectionAlertWidget::reconnectToServer);
        QSignalSpy disconnect(&banner, &ConnectionAlertWidget::disconnectFromServer);
        banner.show();
        banner.prepareToShow(QString());
        // Two ticks put the countdown midway, at 3, so the click interrupts a running count rather
        // than a fresh one.
        banner.reconnectTimerTimeout();
        banner.reconnectTimerTimeout();

        QTest::mouseClick(banner.findChild<QPushButton *>(button), Qt::LeftButton);

        // Exactly one of the two signals fires per row: 1 and 0 for the connect button, 0 and 1
        // for the disconnect button. The checks after these are the same for both.
        QCOMPARE(reconnect.count(), reconnects ? 1 : 0);
        QCOMPARE(disconnect.count(), reconnects ? 0 : 1);
        QVERIFY(!banner.isCountingDown());
        QCOMPARE(labelText(&banner, "captionLabel"), QStringLiteral("Переподключение..."));
        QVERIFY(banner.findChild<ZKQuorvelProgressBar *>()->isVisible());
    }

    void updateWithoutUpdaterOnlyLogs()
    {
        UpdateAlertWidget banner;
        QSignalSpy accepted(&banner, &UpdateAlertWidget::updateAccepted);
        // startUpdater() was not called, so there is nothing to install with. The expectation has
        // to be registered before the click, and the test fails if this exact message does not
        // appear.
        QTest::ignoreMessage(QtCriticalMsg, "void UpdateAlertWidget::installUpdate() false");
        banner.show();
        QTest::mouseClick(banner.findChild<QPushButton *>(QStringLiteral("updateButton")), Qt::LeftButton);
        QCOMPARE(accepted.count(), 1);
    }

    // One key on the install button would close the program: by keyboard
    // it asks first, and only "Обновить" goes on; a click does not ask.
    void updateByKeyboardAsksFirst()
    {
        TestSupport::ScriptedPrompt prompt;
        UpdateAlertWidget banner;
        QSignalSpy accepted(&banner, &UpdateAlertWidget::updateAccepted);
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        auto *button = banner.findChild<QPushButton *>(QStringLiteral("updateButton"));
        button->setFocus(Qt::TabFocusReason);

        // The answer is lined up before the key press, so it is ready when the question opens.
        prompt.clickNext(QStringLiteral("Не сейчас"));
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_COMPARE(prompt.seen().size(), 1);
        QCOMPARE(prompt.seen().first().title, QStringLiteral("Обновление"));
        QCOMPARE(prompt.seen().first().buttons,
                 (QStringList {QStringLiteral("Обновить"), QStringLiteral("Не сейчас")}));
        // Leaves time for a late signal to arrive; checking for zero straight away could pass
        // before the refusal had been handled.
        QTest::qWait(50);
        QCOMPARE(accepted.count(), 0);

        prompt.clickNext(QStringLiteral("Обновить"));
        QTest::ignoreMessage(QtCriticalMsg, "void UpdateAlertWidget::installUpdate() false");
        QTest::keyClick(button, Qt::Key_Return);
        // Polls, since the signal follows the answer to the question and need not have been
        // emitted when keyClick() returns.
        QTRY_COMPARE(accepted.count(), 1);
        QCOMPARE(prompt.seen().size(), 2);

        // One ignoreMessage() covers one message, so the second installation attempt needs its
        // own.
        QTest::ignoreMessage(QtCriticalMsg, "void UpdateAlertWidget::installUpdate() false");
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(accepted.count(), 2);
        // Still two questions, both from the keyboard: the mouse click added an acceptance without
        // asking.
        QCOMPARE(prompt.seen().size(), 2);
    }

    // The question asked before installing is a box of its own: it does
    // not take the banner's white texts and buttons (it showed blank, white
    // on white, under a window manager).
    void updateQuestionIsReadable()
    {
        QWidget window;
        auto *banner = new UpdateAlertWidget(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *button = banner->findChild<QPushButton *>(QStringLiteral("updateButton"));
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        QMessageBox *box = nullptr;
        // No scripted answer is set in this test, so the box stays open to be examined. The
        // assignment inside the polled condition keeps the pointer for use afterwards.
        QTRY_VERIFY((box = window.findChild<QMessageBox *>()) != nullptr && box->isVisible());
        // Relative luminance: each channel, from 0 to 1, is made linear and then weighted by how
        // bright the eye finds it, giving 0 for black and 1 for white.
        const auto luminance = [](const QColor &colour) {
            const auto channel = [](qreal value) {
                return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
                + 0.0722 * channel(colour.blueF());
        };
        // The lighter colour always goes on top, so argument order does not matter. White on white
        // gives 1.05 / 1.05 = 1, black on white 1.05 / 0.05 = 21.
        const auto contrast = [&](const QColor &a, const QColor &b) {
            const qreal la = luminance(a);
            const qreal lb = luminance(b);
            return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        };
        const QImage picture = box->grab().toImage();
        // A pixel just inside the corner stands for the box's background. grab() renders the
        // widget itself, so no window frame gets into the picture.
        const QColor background = picture.pixelColor(2, 2);
        QList<QWidget *> texts;
        for (QLabel *label : box->findChildren<QLabel *>()) {
            // Labels without text, such as one holding only an icon, have no ink to measure.
            if (!label->text().isEmpty())
                texts << label;
        }
        for (QPushButton *answer : box->findChildren<QPushButton *>())
            texts << answer;
        // Guards against the loop below passing on an empty list: two answers and at least one
        // line of text are expected.
        QVERIFY(texts.size() >= 3);
        for (QWidget *text : qAsConst(texts)) {
            // The ink is taken from the palette role the widget draws its text with, while the
            // background comes from the rendered picture.
            const QColor ink = text->palette().color(text->foregroundRole());
            QVERIFY2(contrast(ink, background) >= 4.5,
                     qPrintable(QStringLiteral("%1: %2 on %3")
                                    .arg(text->metaObject()->className(), ink.name(), background.name())));
        }
        box->reject();
    }

    // The lines of a banner are said with one full stop between them,
    // whether or not a line ends with its own (Orca read "available..").
    void bannerLinesSaidWithOneStop()
    {
        UpdateAlertWidget banner;
        banner.findChild<QLabel *>(QStringLiteral("textLabel"))
            ->setText(QStringLiteral("An update is available."));
        banner.findChild<QLabel *>(QStringLiteral("helpTextLabel"))->setText(QStringLiteral("Press UPDATE"));
        QCOMPARE(banner.spokenText(), QStringLiteral("An update is available. Press UPDATE"));
        banner.findChild<QLabel *>(QStringLiteral("textLabel"))
            ->setText(QStringLiteral("Доступно обновление"));
        QCOMPARE(banner.spokenText(), QStringLiteral("Доступно обновление. Press UPDATE"));
        // A colon already ends the line, so only a space is added and no full stop follows it.
        banner.findChild<QLabel *>(QStringLiteral("textLabel"))->setText(QStringLiteral("Reconnect after:"));
        QCOMPARE(banner.spokenText(), QStringLiteral("Reconnect after: Press UPDATE"));
    }

    void updaterIsCreatedOnce()
    {
        UpdateAlertWidget banner;
        QCOMPARE(banner.updater(), nullptr);
        banner.startUpdater();
        QPointer<Updater> first = banner.updater();
        QVERIFY(first);
        // The banner is the parent, so the updater is deleted together with it.
        QCOMPARE(first->parent(), &banner);
        banner.startUpdater();
        QCOMPARE(banner.updater(), first.data());
        QCOMPARE(banner.findChildren<Updater *>().size(), 1);

        QSignalSpy ready(&banner, &UpdateAlertWidget::readyToUpdate);
        Q_EMIT first->readyToUpdate();
        // The updater's signal is passed on by the banner. A count of 2 would mean the second
        // startUpdater() had connected it again.
        QCOMPARE(ready.count(), 1);
    }

    void bannerNamesTheOfferedVersion()
    {
        // The banner offered "an update" without saying which version.
        UpdateAlertWidget banner;
        banner.startUpdater();
        // Beside the running version and release: "release 7" alone, under
        // a version "3.8.7", read as an older program.
        const QString before = QCoreApplication::applicationVersion();
        // The application version is global to the process. The guard puts it back even when a
        // failed comparison returns early, so other tests do not see the changed value.
        const auto restore = qScopeGuard([before] { QCoreApplication::setApplicationVersion(before); });
        QCoreApplication::setApplicationVersion(QStringLiteral("v3.8.7"));
        banner.updater()->onReadyToUpdate(QStringLiteral("7"));
        // The leading "v" of the version is expected to be dropped. The running release depends on
        // the directory the test runs from, so it is looked up rather than written out.
        const QString running = QStringLiteral("3.8.7, выпуск %1")
                                    .arg(ShownVersion::release(QCoreApplication::applicationDirPath()));
        QCOMPARE(labelText(&banner, "textLabel"),
                 QStringLiteral("Доступно обновление до выпуска 7 (сейчас %1)").arg(running));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// after it.
QUORVEL_TEST_MAIN(TestAlerts)
#include "tst_alerts.moc"
