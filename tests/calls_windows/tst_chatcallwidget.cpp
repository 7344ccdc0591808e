/*
 * Drives the group call window through its public calls and simulated mouse clicks, then checks
 * what the QML page shows, which signals come out and which sounds are requested. A fixed contact
 * list supplies the names, and a recording sound object stands in for playback so that tests can
 * compare its list of events. Each test gets a fresh window, while the contact list is loaded once
 * and shared. Page items are reached by object name and read through their properties, so renaming
 * an item in the QML breaks these tests. Warnings logged during a test are collected and make it
 * fail once its window is destroyed.
 */
#include "ChatCallWidget.h"
#include "ContactList.h"
#include "RecordingSounds.h"
#include "Screenshots.h"
#include "TestRunner.h"

#include <QQuickItem>
#include <QtTest>

#include <memory>

using Calls::ChatCallWidget;
using Sound = RecordingSounds::Sound;
using Playback = RecordingSounds::Playback;

namespace {

constexpr int kChatId = 100;
// The chats below list their members as literal 1 and 2, so this value must stay equal to the 2
// used there.
constexpr int kBobId = 2;

// The names are chosen as edge cases: markup in Bob's name, a one-letter chat, stray spaces around
// and between words, and emoji that take two UTF-16 units each. names_data() repeats the ids from
// 101 up as literals, so change both together.
QJsonObject chatCallContacts()
{
    return QJsonObject {
        {"users",
         QJsonArray {
             QJsonObject {{"id", 1}, {"name", "Alice"}, {"login", "alice"}, {"auth", "authed"}},
             QJsonObject {{"id", kBobId}, {"name", "<b>Bob</b>"}, {"login", "bob"}, {"auth", "authed"}}}},
        {"chats",
         QJsonArray {
             QJsonObject {{"id", kChatId}, {"name", "team chat"}, {"users", QJsonArray {1, 2}}},
             QJsonObject {{"id", 101}, {"name", "Q"}, {"users", QJsonArray {1, 2}}},
             QJsonObject {{"id", 102}, {"name", "  Ops   night  shift "}, {"users", QJsonArray {1, 2}}},
             QJsonObject {{"id", 103}, {"name", "Backend"}, {"users", QJsonArray {1, 2}}},
             QJsonObject {{"id", 104}, {"name", "Тест 🚀 группа"}, {"users", QJsonArray {1, 2}}},
             QJsonObject {{"id", 105}, {"name", "🚀🚀🚀"}, {"users", QJsonArray {1, 2}}}}}};
}

// Global because a Qt message handler is a plain function and cannot reach the test object.
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

// Only warnings and critical messages are collected. Everything is still passed on to the earlier
// handler, so the normal test output stays complete.
void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        g_warnings << text;
    g_previousHandler(type, context, text);
}

} // namespace

// Qt Test runs the private slots as tests, except the four fixture slots and those ending in
// _data, which supply rows for the test of the same name. Helpers therefore belong in the plain
// private section, or they would be run as tests too. init() and cleanup() surround each data row,
// not just each test function.
class TestChatCallWidget : public QObject
{
    Q_OBJECT

private:
    // Declared before the window, which is given its address, so it is destroyed after the window.
    ContactList m_contacts;
    std::unique_ptr<ChatCallWidget> m_window;
    // Created anew in init() and handed to the window; the tests only read its events and never
    // delete it.
    RecordingSounds *m_sounds = nullptr;

    QObject *item(const char *name) const
    {
        QObject *found = m_window->rootObject()->findChild<QObject *>(QLatin1String(name));
        Q_ASSERT(found);
        return found;
    }
    QString state() const { return m_window->rootObject()->property("state").toString(); }
    QString textOf(const char *name) const { return item(name)->property("text").toString(); }
    bool shown(const char *name) const { return item(name)->property("visible").toBool(); }
    // Clicks the centre of the item in scene coordinates instead of calling the item directly, so
    // whatever lies on top at that point gets the click. An item of 100 x 40 at (10, 20) is
    // clicked at (60, 40).
    void click(const char *name)
    {
        auto *target = qobject_cast<QQuickItem *>(item(name));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // Returns one "name=status" string per participant, in model order. Role numbers are looked up
    // by role name, so the model may renumber them freely. A list without a model reads as empty.
    QStringList rows() const
    {
        QObject *list = item("participants");
        auto *model = list->property("model").value<QAbstractItemModel *>();
        QStringList found;
        for (int row = 0; model && row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QHash<int, QByteArray> roles = model->roleNames();
            found << model->data(index, roles.key("name")).toString() + QLatin1Char('=')
                    + model->data(index, roles.key("status")).toString();
        }
        return found;
    }
    bool talkTimerRuns() const
    {
        return m_window->findChild<QTimer *>(QStringLiteral("talkTimer"))->isActive();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_contacts.loadContactList(chatCallContacts(), 1);
        // The returned handler is kept both for forwarding and for putting it back in
        // cleanupTestCase().
        g_previousHandler = qInstallMessageHandler(recordWarnings);
    }
    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    void init()
    {
        // Cleared before the window is built, so that warnings from loading the page count against
        // the test as well.
        g_warnings.clear();
        m_window = std::make_unique<ChatCallWidget>();
        m_window->setDirectory(&m_contacts);
        m_sounds = new RecordingSounds;
        m_window->setSounds(m_sounds);
        // Unless the page has loaded there is no root object, and the helpers above rely on one.
        QCOMPARE(m_window->status(), QQuickWidget::Ready);
    }
    void cleanup()
    {
        // The window goes first, so warnings raised while the page is torn down are still caught
        // by the check below.
        m_window.reset();
        // The page raises no QML warning, whatever the test did.
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
    }

    void windowShape()
    {
        QCOMPARE(m_window->minimumSize(), QSize(300, 600));
        QCOMPARE(m_window->resizeMode(), QQuickWidget::SizeRootObjectToView);
        QVERIFY(!(m_window->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(state(), QStringLiteral("incoming"));
    }

    // Walks one window through incoming, accepted, talking, open list and ended, then straight
    // into an outgoing call. The order matters, since each step starts from the state the one
    // before left behind.
    void pageStates()
    {
        m_window->showIncomingCall(kChatId, false);
        QVERIFY(m_window->isVisible());
        QCOMPARE(state(), QStringLiteral("incoming"));
        QCOMPARE(textOf("title"), QStringLiteral("Входящий групповой звонок"));
        QVERIFY(shown("accept"));
        QVERIFY(!shown("mic"));
        QVERIFY(!shown("status"));
        QVERIFY(!shown("time"));
        QVERIFY(!shown("participantsPanel"));
        // Compares the whole event list, so any sound requested before the ring would fail here
        // too.
        QCOMPARE(m_sounds->events,
                 (QList<RecordingSounds::Event> {RecordingSounds::played(Sound::Ring, Playback::Looped)}));

        // A spy counts only what is emitted after it is created, so it has to come before the
        // click.
        QSignalSpy accepted(m_window.get(), &ChatCallWidget::requestAccept);
        click("accept");
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(state(), QStringLiteral("accepted"));
        QCOMPARE(textOf("status"), QStringLiteral("Обмен данными"));
        QVERIFY(shown("status"));
        QVERIFY(!shown("accept"));
        QCOMPARE(m_sounds->events.last(), RecordingSounds::stopped());

        m_window->connectionEstablished();
        // Talking is the page's base state, which QML reports as an empty string.
        QCOMPARE(state(), QString());
        QCOMPARE(textOf("title"), QStringLiteral("Групповой звонок"));
        QCOMPARE(textOf("status"), QStringLiteral("Соединение установлено"));
        QCOMPARE(textOf("time"), QStringLiteral("00:00:00"));
        QVERIFY(shown("mic") && shown("time") && shown("participantsPanel"));
        QVERIFY(!shown("participants"));
        QCOMPARE(item("participantsPanel")->property("height").toInt(), 56);
        QVERIFY(talkTimerRuns());
        m_window->updateConnectionState(kBobId, QStringLiteral("соединение установлено"));
        saveScreenshot(m_window.get(), QStringLiteral("chatcall-talking"));

        // The click lands on the centre of the panel, which is the header only while the panel is
        // collapsed: 28 px down in a strip of 56.
        click("participantsPanel"); // its header is at the top of the panel... the whole strip
        QCOMPARE(state(), QStringLiteral("interlocutor_list"));
        QVERIFY(shown("participants"));
        // Polls because the panel need not reach its full height at once; the checks after it run
        // only when it has.
        QTRY_COMPARE(item("participantsPanel")->property("height").toInt(), 349);
        QCOMPARE(item("arrow")->property("rotation").toInt(), 180);
        saveScreenshot(m_window.get(), QStringLiteral("chatcall-participants"));

        m_window->callEnd();
        QVERIFY(!m_window->isVisible());
        QVERIFY(!talkTimerRuns());
        QCOMPARE(m_sounds->events.last(), RecordingSounds::played(Sound::CallEnd, Playback::Once));

        m_window->showOutcomingCall(kChatId, false);
        // The list was still open when the last call ended, so this also shows that a new call
        // replaces that state.
        QCOMPARE(state(), QStringLiteral("outcoming"));
        QCOMPARE(textOf("title"), QStringLiteral("Исходящий групповой звонок"));
        QVERIFY(!shown("accept") && !shown("mic") && !shown("participantsPanel"));
        QCOMPARE(m_sounds->events.last(), RecordingSounds::played(Sound::RingBack, Playback::Looped));
        saveScreenshot(m_window.get(), QStringLiteral("chatcall-outgoing"));
    }

    // Expected initials are the first characters of the first two words, so "Ops   night  shift"
    // gives "On" and "shift" adds nothing. A single word gives its first two characters, or one if
    // it has no more. Outer spaces are dropped from the shown name, inner ones are kept.
    void names_data()
    {
        QTest::addColumn<int>("chatId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words, case kept") << kChatId << "team chat"
                                              << "tc";
        QTest::newRow("one letter") << 101 << "Q"
                                    << "Q";
        QTest::newRow("spaces") << 102 << "Ops   night  shift"
                                << "On";
        QTest::newRow("one word") << 103 << "Backend"
                                  << "Ba";
        // Id 555 is not in the contact list, so the page falls back to a fixed name, whose
        // initials follow the same rule.
        QTest::newRow("unknown chat") << 555 << "Неизвестный чат"
                                      << "Нч";
        // Half of the rocket (one UTF-16 unit of two) once showed as a replacement mark.
        QTest::newRow("an emoji word") << 104 << "Тест 🚀 группа"
                                       << "Т🚀";
        QTest::newRow("emoji only") << 105 << "🚀🚀🚀"
                                    << "🚀🚀";
    }
    void names()
    {
        QFETCH(int, chatId);
        m_window->showIncomingCall(chatId, false);
        QTEST(textOf("name"), "name");
        QTEST(textOf("initials"), "initials");
    }

    void participantReports()
    {
        m_window->showOutcomingCall(kChatId, false);
        // A stranger's report adds no row, but the call is under way.
        m_window->updateConnectionState(77, QStringLiteral("соединение устанавливается"));
        // Neither accepting nor connectionEstablished() came before this: a report alone moves the
        // page to talking and starts the timer.
        QVERIFY(rows().isEmpty());
        QCOMPARE(state(), QString());
        QVERIFY(talkTimerRuns());
        m_window->updateConnectionState(kBobId, QStringLiteral("соединение устанавливается"));
        // A second report for the same user updates the existing row, so one row with the latest
        // status is expected.
        m_window->updateConnectionState(kBobId, QStringLiteral("соединение установлено"));
        // By name, not login; as plain text.
        QCOMPARE(rows(), QStringList {"<b>Bob</b>=соединение установлено"});

        // Reports while talking do not restart the time.
        auto *timer = m_window->findChild<QTimer *>(QStringLiteral("talkTimer"));
        // Emitting the timer's signal by hand moves the clock without waiting: two ticks make
        // 00:00:02. The report that follows must leave that figure alone, where a restart would
        // show 00:00:00.
        QMetaObject::invokeMethod(timer, "timeout");
        QMetaObject::invokeMethod(timer, "timeout");
        m_window->updateConnectionState(kBobId, QStringLiteral("соединение завершено"));
        QCOMPARE(textOf("time"), QStringLiteral("00:00:02"));

        // A new call starts with an empty list.
        m_window->callEnd();
        m_window->showIncomingCall(kChatId, false);
        QVERIFY(rows().isEmpty());
    }

    // A report can arrive after the window is gone from the screen. It must neither bring the
    // window back nor start the talk time, unlike the reports to a visible window in
    // participantReports().
    void reportWhileHiddenChangesNothing()
    {
        m_window->showIncomingCall(kChatId, false);
        m_window->hide();
        m_window->updateConnectionState(kBobId, QStringLiteral("соединение установлено"));
        QCOMPARE(state(), QStringLiteral("incoming"));
        QVERIFY(!talkTimerRuns());
        QVERIFY(!m_window->isVisible());
    }

    void microphoneButton()
    {
        QSignalSpy switched(m_window.get(), &ChatCallWidget::micStateChange);
        m_window->showIncomingCall(kChatId, false);
        m_window->connectionEstablished();
        QVERIFY(m_window->microphoneState());
        QCOMPARE(switched.count(), 0); // the connection does not touch the microphone
        QVERIFY(item("micIcon")->property("source").toString().endsWith(QLatin1String("mic_on.png")));
        click("mic");
        QCOMPARE(switched.count(), 1);
        // The signal carries the new microphone state, so switching off sends false.
        QCOMPARE(switched.last().first().toBool(), false);
        QVERIFY(item("micIcon")->property("source").toString().endsWith(QLatin1String("mic_off.png")));
        click("mic");
        QCOMPARE(switched.last().first().toBool(), true);
        QVERIFY(item("micIcon")->property("source").toString().endsWith(QLatin1String("mic_on.png")));
    }

    // What the page says while the others cannot hear the user, and that it
    // goes when they can again.
    void microphoneNotice()
    {
        m_window->showIncomingCall(kChatId, false);
        m_window->connectionEstablished();
        QVERIFY(!item("microphoneNotice")->property("visible").toBool());
        click("mic");
        QCOMPARE(item("microphoneNotice")->property("text").toString(),
                 QStringLiteral("Микрофон выключен: участники вас не слышат."));
        QVERIFY(item("microphoneNotice")->property("visible").toBool());
        // The microphone is still switched off from the click above, so both reasons apply here
        // and the unavailable text takes precedence.
        m_window->setMicrophoneAvailable(false);
        QCOMPARE(item("microphoneNotice")->property("text").toString(),
                 QStringLiteral(
                     "Микрофон недоступен: участники вас не слышат. Звонок продолжается, вы их слышите."));
        saveScreenshot(m_window.get(), QStringLiteral("chatcall-no-microphone"));
        m_window->setMicrophoneAvailable(true);
        // Availability alone does not undo the user's own mute; this second click does, and only
        // then does the notice go.
        click("mic");
        QVERIFY(!item("microphoneNotice")->property("visible").toBool());
        // The next call starts without it.
        m_window->setMicrophoneAvailable(false);
        // The call ends with the microphone still marked unavailable, so the empty text below
        // shows that this is not carried over.
        m_window->callEnd();
        m_window->showIncomingCall(kChatId, false);
        m_window->connectionEstablished();
        QCOMPARE(item("microphoneNotice")->property("text").toString(), QString());
    }

    // Regression: the open participants list covered hang-up and mute.
    void openListLeavesTheButtonsReachable_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("the minimum size") << QSize(300, 600);
        QTest::newRow("the page's own size") << QSize(400, 600);
        QTest::newRow("tall") << QSize(400, 900);
    }
    void openListLeavesTheButtonsReachable()
    {
        QFETCH(QSize, size);
        m_window->resize(size);
        m_window->showIncomingCall(kChatId, false);
        m_window->connectionEstablished();
        // Two reports give the list two rows, which the height bound below counts on.
        for (int user : {1, kBobId})
            m_window->updateConnectionState(user, QStringLiteral("соединение установлено"));
        click("participantsPanel");
        QCOMPARE(state(), QStringLiteral("interlocutor_list"));
        // The resize may take effect only after the window is shown, so the geometry checks wait
        // for it.
        QTRY_COMPARE(m_window->size(), size);
        const auto sceneArea = [this](const char *name) {
            auto *target = qobject_cast<QQuickItem *>(item(name));
            return target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        };
        // Once the page has laid itself out: the list shows its rows (two
        // reports, 53 px each, below its 56 px header), the buttons lie
        // inside the window and outside the panel.
        QTRY_VERIFY(sceneArea("participantsPanel").height() >= 56 + 10 + 2 * 53 + 27);
        for (const char *name : {"hangup", "mic"}) {
            // Polled for each button, since the layout may still be moving when the panel is
            // already tall enough.
            QTRY_VERIFY2(!sceneArea(name).intersects(sceneArea("participantsPanel")), name);
            QVERIFY2(QRectF(QPointF(), QSizeF(size)).contains(sceneArea(name)), name);
        }
        saveScreenshot(m_window.get(),
                       QStringLiteral("chatcall-participants-%1x%2").arg(size.width()).arg(size.height()));

        QSignalSpy switched(m_window.get(), &ChatCallWidget::micStateChange);
        // Clicking proves that the buttons receive input, which geometry alone does not. The
        // microphone comes first because hanging up hides the window.
        click("mic");
        QCOMPARE(switched.count(), 1);
        QSignalSpy rejected(m_window.get(), &ChatCallWidget::requestReject);
        click("hangup");
        QCOMPARE(rejected.count(), 1);
    }

    // Hanging up from the page differs from callEnd(), which plays the end sound. The count is
    // taken after the call is connected, so an unchanged size means that the click requested
    // neither a sound nor a stop.
    void hangUpPlaysNothing()
    {
        QSignalSpy rejected(m_window.get(), &ChatCallWidget::requestReject);
        m_window->showIncomingCall(kChatId, false);
        m_window->connectionEstablished();
        const int before = m_sounds->events.size();
        click("hangup");
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!m_window->isVisible());
        QVERIFY(!talkTimerRuns());
        QCOMPARE(m_sounds->events.size(), before);
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file; it has to
// follow the class definition.
QUORVEL_TEST_MAIN(TestChatCallWidget)
#include "tst_chatcallwidget.moc"
