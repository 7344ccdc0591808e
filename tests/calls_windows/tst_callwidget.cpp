/*
 * Drives the call window through its public slots, as the call logic would, and checks the texts,
 * buttons, sounds and signals that come out. init() gives each test a new window with a contact
 * list, parameters and a sound recorder; tests about security codes put in their own contacts and
 * keys. A call starts with showIncomingCall() or showOutcomingCall(), moves on with slots such as
 * connectionEstablished() and ends with callEnd(), or with callLost() before it when a reason is
 * to be shown. Labels and buttons are found by object name, so those names are part of what the
 * tests rely on.
 */
#include "Announcer.h"
#include "AudioBackend.h"
#include "AudioModule.h"
#include "CallWidget.h"
#include "ContactKeys.h"
#include "ContactList.h"
#include "MediaCallSounds.h"
#include "Parameters.h"
#include "RecordingSounds.h"
#include "Screenshots.h"
#include "SecurityCode.h"
#include "SecurityCodeView.h"
#include "SyntheticAudioBackend.h"
#include "TestRunner.h"
#include "ZK_Crypt.h"

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <memory>

using Calls::CallWidget;
using Sound = RecordingSounds::Sound;
using Playback = RecordingSounds::Playback;

namespace {

// The ids of the contact and the chat in contactList(). Whether the id names a person or a chat
// decides if a security code is shown.
constexpr int kBob = 2;
constexpr int kChat = 100;

// Bob's name holds markup on purpose, to show that it is displayed as typed. He has to stay second
// in "users": the security code tests replace the entry at index 1 to give him a key.
QJsonObject contactList()
{
    return QJsonObject {
        {"users",
         QJsonArray {QJsonObject {{"id", 1}, {"name", "Alice"}, {"login", "alice"}, {"auth", "authed"}},
                     QJsonObject {{"id", kBob},
                                  {"name", "Bob <b>Builder</b>"},
                                  {"login", "bob"},
                                  {"auth", "authed"},
                                  {"group_id", 0}}}},
        {"chats",
         QJsonArray {QJsonObject {{"id", kChat}, {"name", "Team Chat"}, {"users", QJsonArray {1, 2}}}}}};
}

} // namespace

// A test data column needs a type known to Qt's meta-type system. This makes the function type
// usable for the "step" column of slotStates_data().
Q_DECLARE_METATYPE(std::function<void(CallWidget *)>)

class TestCallWidget : public QObject
{
    Q_OBJECT

private:
    // Loaded once and shared. Tests that change a contact build a list of their own instead.
    ContactList m_contacts;
    std::unique_ptr<QuorvelSettings::Parameters> m_parameters;
    std::unique_ptr<CallWidget> m_window;
    // Made in init() and handed to the window. The test keeps the plain pointer to read the events
    // and does not delete it.
    RecordingSounds *m_sounds = nullptr;

    // The label must exist: the result of the lookup is used without a check, so a mistyped name
    // crashes the test.
    QString text(const char *label) const
    {
        return m_window->findChild<QLabel *>(QLatin1String(label))->text();
    }
    QPushButton *button(const char *name) const
    {
        return m_window->findChild<QPushButton *>(QLatin1String(name));
    }
    // Lets the talk time run without waiting. QTimer::timeout is a private signal that cannot be
    // emitted from here, so it is invoked by name, which reaches the connected slots at once. An
    // hour of talk is 3600 such calls.
    void tick(int times)
    {
        auto *timer = m_window->findChild<QTimer *>(QStringLiteral("talkTimer"));
        for (int i = 0; i < times; ++i)
            QMetaObject::invokeMethod(timer, "timeout");
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_contacts.loadContactList(contactList(), 1);
        m_parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
    }

    void init()
    {
        m_window = std::make_unique<CallWidget>(nullptr);
        m_window->setDirectory(&m_contacts, m_parameters.get());
        m_sounds = new RecordingSounds;
        m_window->setSounds(m_sounds);
        // Short, so that a test can wait for an error to close the window. Tests that need the
        // error to stay set a longer delay.
        m_window->setErrorCloseDelay(50);
    }
    void cleanup()
    {
        // The window goes before the parameters change, so it does not see the reset. Emptying the
        // server info keeps the HIDDEN_LOGINS set in names() from reaching later tests.
        m_window.reset();
        m_parameters->setServerInfo(QJsonObject());
    }

    void windowShape()
    {
        QCOMPARE(m_window->size(), QSize(300, 400));
        QCOMPARE(m_window->objectName(), QStringLiteral("CallWidget"));
        // The flag is absent, so the title bar asks for no close button; closing by other means is
        // covered in closingRejectsOnce().
        QVERIFY(!(m_window->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(m_window->windowFlags() & Qt::CustomizeWindowHint);
        QCOMPARE(button("accept")->toolTip(), QStringLiteral("Принять"));
        QCOMPARE(button("reject")->toolTip(), QStringLiteral("Отклонить"));
        QVERIFY(button("accept")->text().isEmpty());
    }

    // Prepared ahead, as after signing in: still hidden, no code of its own,
    // and the call shown later is drawn as usual. The suite runs this program
    // at a scale factor of two as well, where the window's store can be
    // painted only between the start and the end of a paint.
    void preparedAheadShowsACall()
    {
        m_window->prepare();
        QVERIFY(!m_window->isVisible());
        // isVisibleTo() tells whether the view would show if the window did. isVisible() would be
        // false here in any case, as the window itself is hidden.
        QVERIFY(!m_window->securityCode()->isVisibleTo(m_window.get()));
        QVERIFY(m_window->securityCode()->code().isEmpty());
        m_window->showOutcomingCall(kChat, false);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(!m_window->securityCode()->isVisibleTo(m_window.get()));
        QCOMPARE(text("login"), QStringLiteral("Team Chat"));
        QVERIFY(!m_window->grab().isNull());
    }

    // Made ahead a part per turn: a call that comes between two parts shows
    // as usual, and the parts left touch the window on show no more (no
    // sample digits, no other size).
    void callBetweenPreparedPartsShowsAsUsual_data()
    {
        // The number of parts made before the call comes, from none to the whole four.
        QTest::addColumn<int>("partsAhead");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
        QTest::newRow("all four") << 4;
    }

    void callBetweenPreparedPartsShowsAsUsual()
    {
        QFETCH(int, partsAhead);
        // prepareStep() returns true for each of the four parts as long as the window has not been
        // shown.
        for (int part = 0; part < partsAhead; ++part)
            QVERIFY(m_window->prepareStep());
        QVERIFY(!m_window->isVisible());
        QVERIFY(!m_window->securityCode()->isVisibleTo(m_window.get()));
        QVERIFY(m_window->securityCode()->code().isEmpty());

        m_window->showOutcomingCall(kChat, false);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Taken once the window is on the screen, to compare with the size after the further step
        // below.
        const QSize shown = m_window->size();
        // False even in the row "none", where four parts were still to be made: a shown call ends
        // the preparation.
        QVERIFY(!m_window->prepareStep());
        QVERIFY(!m_window->securityCode()->isVisibleTo(m_window.get()));
        QVERIFY(m_window->securityCode()->code().isEmpty());
        QCOMPARE(m_window->size(), shown);
        QCOMPARE(text("login"), QStringLiteral("Team Chat"));
        QVERIFY(!m_window->grab().isNull());
    }

    // Each slot after an incoming or outgoing call: the texts, the buttons and the sound.
    void slotStates_data()
    {
        using Step = std::function<void(CallWidget *)>;
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<bool>("streamer");
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("typeCall");
        QTest::addColumn<QString>("streamerStatus");
        QTest::addColumn<QString>("callStatus");
        QTest::addColumn<QList<RecordingSounds::Event>>("sounds");
        QTest::addColumn<bool>("acceptShown");
        QTest::addColumn<bool>("acceptEnabled");
        QTest::addColumn<bool>("windowShown");

        // For the rows that check the state right after the call is shown, with no slot called.
        const Step none = [](CallWidget *) {};
        // Ring, ring-back and busy are looped and go on until another sound or a stop comes. The
        // call end is played once.
        const auto ring = RecordingSounds::played(Sound::Ring, Playback::Looped);
        const auto ringBack = RecordingSounds::played(Sound::RingBack, Playback::Looped);
        const auto busy = RecordingSounds::played(Sound::Busy, Playback::Looped);
        const auto end = RecordingSounds::played(Sound::CallEnd, Playback::Once);
        const auto stop = RecordingSounds::stopped();
        const QString in = QStringLiteral("Входящий вызов");
        const QString out = QStringLiteral("Исходящий вызов");
        const QString via = QStringLiteral("через Quorvel-streamer");
        const QString init = QStringLiteral("Инициализациия Quorvel-streamer");
        const QString waiting = QStringLiteral("Ожидание ответа");
        using Events = QList<RecordingSounds::Event>;

        // The two flags at the start of a row are incoming and streamer; the three at its end are
        // accept shown, accept enabled and window shown.
        QTest::newRow("incoming") << true << false << none << in << ""
                                  << "" << Events {ring} << true << true << true;
        // Accept is visible but disabled: the call cannot be taken until the streamer reports that
        // it is ready.
        QTest::newRow("incoming via streamer")
            << true << true << none << in << via << init << Events {ring} << true << false << true;
        // An outgoing call has nothing to accept, so the button is hidden. It is not disabled,
        // though, which is why the second of the last three flags is true.
        QTest::newRow("outgoing") << false << false << none << out << "" << waiting << Events {ringBack}
                                  << false << true << true;
        QTest::newRow("outgoing via streamer")
            << false << true << none << out << via << init << Events {ringBack} << false << true << true;
        // The streamer's readiness clears the status line and enables accept. The ring is not
        // started a second time.
        QTest::newRow("streamer ready to answer")
            << true << true << Step(&CallWidget::streamerReadyToIncomming) << in << via << "" << Events {ring}
            << true << true << true;
        // For an outgoing call, readiness changes the status from initialising to waiting for an
        // answer.
        QTest::newRow("streamer ready to call")
            << false << true << Step(&CallWidget::streamerReadyToOutcomming) << out << via << waiting
            << Events {ringBack} << false << true << true;
        // The ring stops as soon as data is exchanged, before the connection stands.
        QTest::newRow("data exchange") << true << false << Step(&CallWidget::initConnection) << in << ""
                                       << "Обмен данными" << Events {ring, stop} << true << true << true;
        QTest::newRow("connected") << false << false << Step(&CallWidget::connectionEstablished) << out << ""
                                   << "Соединение установлено" << Events {ringBack, stop} << false << true
                                   << true;
        // The busy tone follows the ring-back directly, with no stop recorded between them.
        QTest::newRow("busy") << false << false << Step(&CallWidget::callBusy) << out << ""
                              << "Абонент сейчас разговаривает..." << Events {ringBack, busy} << false << true
                              << true;
        // Without a microphone the call cannot be taken, so accept is hidden, while the ring goes
        // on.
        QTest::newRow("no microphone")
            << true << false << Step(&CallWidget::microphoneDetectionError) << in << ""
            << "Ошибка: Микрофон не найден!" << Events {ring} << false << true << true;
        // Accept is hidden by the error and also disabled, since the streamer never became ready.
        QTest::newRow("no streamer") << true << true << Step(&CallWidget::streamerNotDetected) << in << via
                                     << "Ошибка: Quorvel-streamer не обнаружен!" << Events {ring} << false
                                     << false << true;
        QTest::newRow("streamer unreachable")
            << false << true << Step(&CallWidget::faileContactStreamer) << out << via
            << "Ошибка: не удалось обратиться к Quorvel-streamer!" << Events {ringBack} << false << true
            << true;
        // Ending the call hides the window and plays the end sound, but the texts and the accept
        // button stay as they were.
        QTest::newRow("call end") << true << true << Step(&CallWidget::callEnd) << in << via << init
                                  << Events {ring, end} << true << true << false;
    }
    void slotStates()
    {
        QFETCH(bool, incoming);
        QFETCH(bool, streamer);
        // The type is spelled out because the alias Step exists only inside slotStates_data().
        QFETCH(std::function<void(CallWidget *)>, step);
        if (incoming)
            m_window->showIncomingCall(kBob, streamer);
        else
            m_window->showOutcomingCall(kBob, streamer);
        QVERIFY(m_window->isVisible());
        // The slot runs directly and no event is processed before the checks. In the busy row, the
        // delayed close of 50 ms therefore cannot hide the window first.
        step(m_window.get());
        // QTEST compares with the column of the given name in the current row.
        QTEST(text("typeCall"), "typeCall");
        QTEST(text("streamerStatus"), "streamerStatus");
        QTEST(text("callStatus"), "callStatus");
        QTEST(m_sounds->events, "sounds");
        // isHidden() tells whether the button itself was hidden. It stays false when just the
        // window is closed, as in the row "call end".
        QTEST(!button("accept")->isHidden(), "acceptShown");
        QTEST(button("accept")->isEnabled(), "acceptEnabled");
        QVERIFY(!button("reject")->isHidden());
        QTEST(m_window->isVisible(), "windowShown");
        QCOMPARE(text("login"), QStringLiteral("Bob <b>Builder</b>"));
        // The first character of each of the first two words: "Bob" gives B and "<b>Builder</b>"
        // gives the bracket.
        QCOMPARE(text("avatar"), QStringLiteral("B<"));
        // Kept last: when screenshots are on it waits 100 ms, longer than the delay of 50 ms after
        // which an error closes the window.
        saveScreenshot(m_window.get(), QStringLiteral("callwidget-") + QTest::currentDataTag());
    }

    // The window only asks: a click emits a request and leaves it to the receiver to go on with
    // the call or end it.
    void acceptHidesItselfAndAsks()
    {
        QSignalSpy accepted(m_window.get(), &CallWidget::requestAccept);
        m_window->showIncomingCall(kBob, false);
        QTest::mouseClick(button("accept"), Qt::LeftButton);
        QCOMPARE(accepted.count(), 1);
        QVERIFY(button("accept")->isHidden());
        // The ring goes on until the connection is under way.
        QCOMPARE(m_sounds->events,
                 (QList<RecordingSounds::Event> {RecordingSounds::played(Sound::Ring, Playback::Looped)}));
        QSignalSpy rejected(m_window.get(), &CallWidget::requestReject);
        QTest::mouseClick(button("reject"), Qt::LeftButton);
        QCOMPARE(rejected.count(), 1);
        QVERIFY(m_window->isVisible()); // until the call ends
    }

    void busyClosesAfterTheDelay()
    {
        m_window->showOutcomingCall(kBob, false);
        m_window->callBusy();
        QVERIFY(m_window->isVisible());
        // Polled, since the close comes from a timer 50 ms after the busy report.
        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(m_sounds->events.last(), RecordingSounds::played(Sound::CallEnd, Playback::Once));
        // Ring-back, busy and call end, with nothing played twice.
        QCOMPARE(m_sounds->events.size(), 3);
        QVERIFY(button("accept")->isEnabled());
    }

    // A call that ended without the user (link or peer gone) once closed
    // without a word: the window says why, and its button closes it at once.
    void lostCallSaysWhy()
    {
        // A minute, so that the delayed close cannot come during the test and whatever closes the
        // window is the button.
        m_window->setErrorCloseDelay(60000);
        m_window->showIncomingCall(kBob, false);
        m_window->connectionEstablished();
        const QString reason = QStringLiteral("Связь с сервером потеряна. Звонок завершён.");
        m_window->callLost(reason);
        // By itself callEnd() hides the window at once. After callLost() it has to leave the
        // window open so that the reason can be read.
        m_window->callEnd();
        QVERIFY(m_window->isVisible());
        QCOMPARE(text("callStatus"), reason);
        QVERIFY(!m_window->findChild<QTimer *>(QStringLiteral("talkTimer"))->isActive());
        QCOMPARE(m_sounds->events.last(), RecordingSounds::played(Sound::CallEnd, Playback::Once));
        saveScreenshot(m_window.get(), "call lost");
        QSignalSpy rejected(m_window.get(), &CallWidget::requestReject);
        QTest::mouseClick(button("reject"), Qt::LeftButton);
        QVERIFY(!m_window->isVisible());
        // The call is already over, so in this state the reject button just closes the window and
        // requests nothing.
        QCOMPARE(rejected.count(), 0);
        // The next ending without a reason closes as before.
        m_window->showOutcomingCall(kBob, false);
        // Shows that the reason was forgotten when the new call was shown; otherwise this call
        // would stay open as well.
        m_window->callEnd();
        QVERIFY(!m_window->isVisible());
    }

    // Guards the delayed close of an error hiding the next call.
    void aNewCallOutlivesTheLastError()
    {
        // Long enough for the next call to be shown before the busy call's close is due.
        m_window->setErrorCloseDelay(300);
        m_window->showOutcomingCall(kBob, false);
        m_window->callBusy();
        m_window->showIncomingCall(kBob, false);
        // Twice the delay, so a close left over from the first call would have happened by now.
        QTest::qWait(600);
        QVERIFY(m_window->isVisible());
        QCOMPARE(text("typeCall"), QStringLiteral("Входящий вызов"));
    }

    void talkTime()
    {
        m_window->showIncomingCall(kBob, false);
        m_window->connectionEstablished();
        // The time appears with the connection, before the first tick.
        QCOMPARE(text("timer"), QStringLiteral("00:00:00"));
        // One tick counts one second. No events are processed in this test, so the real timer adds
        // none of its own.
        tick(3600);
        QCOMPARE(text("timer"), QStringLiteral("01:00:00"));
        // 23 * 3600 - 1 is 82799; with the 3600 before it that makes 86399 seconds, the last
        // second of a day.
        tick(23 * 3600 - 1);
        QCOMPARE(text("timer"), QStringLiteral("23:59:59"));
        // At 86400 seconds the display starts again from zero, as it shows the time within a day
        // and no day count.
        tick(1);
        QCOMPARE(text("timer"), QStringLiteral("00:00:00"));
        m_window->callEnd();
        QVERIFY(!m_window->findChild<QTimer *>(QStringLiteral("talkTimer"))->isActive());
        // The next call starts without the old time.
        m_window->showOutcomingCall(kBob, false);
        QVERIFY(text("timer").isEmpty());
    }

    // The name shown must be the same whether or not the server hides logins. An id that is in no
    // list, like 77, gets a fixed text.
    void names_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("hiddenLogins");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("initials");
        // Regression: the window showed the login, not the person's name.
        QTest::newRow("contact") << kBob << false << "Bob <b>Builder</b>"
                                 << "B<";
        QTest::newRow("contact, logins hidden") << kBob << true << "Bob <b>Builder</b>"
                                                << "B<";
        QTest::newRow("group chat") << kChat << false << "Team Chat"
                                    << "TC";
        // A single word gives its first two letters, in capitals.
        QTest::newRow("unknown") << 77 << false << "Неизвестный"
                                 << "НЕ";
    }
    void names()
    {
        QFETCH(int, id);
        QFETCH(bool, hiddenLogins);
        // Set before the call is shown; cleanup() takes it back.
        m_parameters->setServerInfo(QJsonObject {{"HIDDEN_LOGINS", hiddenLogins}});
        m_window->showIncomingCall(id, false);
        QTEST(text("login"), "login");
        QTEST(text("avatar"), "initials");
        // Peers' names are plain text, never markup.
        QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("login"))->textFormat(), Qt::PlainText);
    }

    // Regression: the caller's and the callee's windows opened on the same
    // spot, the middle of the screen, whichever program they belonged to.
    void opensOverTheProgramsWindow_data()
    {
        QTest::addColumn<QRect>("program");
        QTest::addColumn<bool>("left");
        // The available area leaves out panels and docks, so the window is not expected under
        // them.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const int quarter = screen.width() / 4;
        QTest::newRow("program on the left")
            << QRect(screen.left(), screen.top(), quarter, screen.height()) << true;
        // QRect::right() is left + width - 1, hence the + 1. On an area from 0 with a width of
        // 1920, right() is 1919 and a quarter 480, so the program starts at 1440 and ends exactly
        // at the edge.
        QTest::newRow("program on the right")
            << QRect(screen.right() + 1 - quarter, screen.top(), quarter, screen.height()) << false;
    }
    void opensOverTheProgramsWindow()
    {
        QFETCH(QRect, program);
        QFETCH(bool, left);
        QWidget window;
        window.setGeometry(program);
        window.show();
        // The program's window has to be on the screen before the call comes, as the call window
        // takes its place from it.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        m_window->showIncomingCall(kBob, false);
        QVERIFY(m_window->isVisible());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect placed = m_window->geometry();
        // On the program's side of the screen, as near its middle as the screen allows.
        QVERIFY2(left ? placed.center().x() < screen.center().x() : placed.center().x() > screen.center().x(),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(placed.x())
                                .arg(placed.y())
                                .arg(placed.width())
                                .arg(placed.height())));
        QVERIFY(placed.intersects(program));
        // On an area 800 wide the program gets 200 and the call window needs 300. Centred over the
        // program on the left it would start at -50, so it has to be moved inwards.
        QVERIFY(screen.contains(placed));
    }

    // The one-to-one call shows the security code with the other party, to be
    // read aloud: computed from both keys (aside, after the window shows),
    // and none for a group chat.
    void securityCodeToReadAloud()
    {
        // Gives empty data if the file cannot be opened, which shows up later as a code that does
        // not match.
        const auto read = [](const char *name) {
            QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/crypto/data/") + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray publicA = read("test-only-rsa4096-a.pub-pkcs1.pem");
        const QByteArray publicB = read("test-only-rsa4096-b.pub-pkcs1.pem");
        QuorvelSettings::Parameters parameters(QDir::tempPath() + QStringLiteral("/no-update"));
        parameters.setId(1);
        parameters.setPrivateKey(read("test-only-rsa4096-a.key.pem"));
        ContactList contacts;
        // Loads the whole contact list again with another key for Bob. Qt's JSON values are
        // copies, so the changed contact has to be put back into the array and the array back into
        // the list.
        const auto bobsKey = [&contacts](const QByteArray &key) {
            QJsonObject list = contactList();
            QJsonArray users = list.value("users").toArray();
            QJsonObject bob = users.at(1).toObject();
            bob.insert("pub_key", QString::fromLatin1(key));
            users.replace(1, bob);
            list.insert("users", users);
            contacts.loadContactList(list, 1);
        };
        bobsKey(publicB);
        ZK_Crypt crypt(&parameters, &contacts);
        // Replaces the shared directory from init(), so that the window and the crypt object work
        // on the same contacts.
        m_window->setDirectory(&contacts, &parameters);
        m_window->setCrypt(&crypt);
        // The codes are computed one after another: once this one is done,
        // so is every code asked for before it.
        const auto codesDone = [&crypt, this] {
            bool done = false;
            crypt.securityCodeLater(kBob, QByteArray(), m_window.get(),
                                    [&done](const QString &) { done = true; });
            QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        };

        m_window->showOutcomingCall(kBob, false);
        // Computed here straight from both ids and both public keys, independently of the window
        // and the crypt object.
        const QString expected
            = SecurityCode::code(1, ZK_Crypt::publicKeyDer(publicA), kBob, ZK_Crypt::publicKeyDer(publicB));
        QCOMPARE(expected.size(), 60);
        // Polled with a generous limit, because the code arrives some time after the window is
        // shown.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->securityCode()->code(), expected, 30000);
        QVERIFY(m_window->securityCode()->isVisibleTo(m_window.get()));
        // The digits are given to screen readers in groups with commas between them, so that they
        // are not read as one long number.
        QCOMPARE(m_window->securityCode()->digitsLabel()->accessibleName(),
                 QStringLiteral("Код безопасности: ")
                     + SecurityCode::groups(expected).join(QStringLiteral(", ")));
        m_window->show();
        saveScreenshot(m_window.get(), QStringLiteral("callwidget-security-code"));

        m_window->showOutcomingCall(kChat, false);
        QVERIFY(!m_window->securityCode()->isVisibleTo(m_window.get()));
        // The next call with bob shows the code computed before at once.
        m_window->showOutcomingCall(kBob, false);
        // Compared without polling: a code that is known already must be there as soon as the call
        // is shown.
        QCOMPARE(m_window->securityCode()->code(), expected);

        // Bob's key changes: the code computed for it, not the one for the
        // key before; and a code still computed when the next call shows
        // never lands on that call.
        const QByteArray otherKey = read("test-only-rsa4096-a.pub-spki.pem");
        bobsKey(otherKey);
        // Starts the computation for the new key and moves on to the group chat before the result
        // can be delivered.
        m_window->showOutcomingCall(kBob, false);
        m_window->showOutcomingCall(kChat, false);
        // Without this wait the checks below would pass simply because the code had not been
        // computed yet.
        codesDone();
        QVERIFY(!m_window->securityCode()->isVisibleTo(m_window.get()));
        QVERIFY(m_window->securityCode()->code().isEmpty());
        m_window->showOutcomingCall(kBob, false);
        const QString changed
            = SecurityCode::code(1, ZK_Crypt::publicKeyDer(publicA), kBob, ZK_Crypt::publicKeyDer(otherKey));
        QVERIFY(changed != expected);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->securityCode()->code(), changed, 30000);
        QVERIFY(m_window->securityCode()->isVisibleTo(m_window.get()));
    }

    // Guards: the code shown in a call was the one of the key at its start;
    // a key the server named during the call left the window reading out a
    // code that no longer held. The window follows and says so.
    void keyChangeDuringTheCallShowsTheNewCode()
    {
        // The keys are set up as in securityCodeToReadAloud(), but here the change comes while the
        // call is on the screen, and no second call is shown.
        const auto read = [](const char *name) {
            QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/crypto/data/") + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray publicA = read("test-only-rsa4096-a.pub-pkcs1.pem");
        const QByteArray publicB = read("test-only-rsa4096-b.pub-pkcs1.pem");
        QuorvelSettings::Parameters parameters(QDir::tempPath() + QStringLiteral("/no-update"));
        parameters.setId(1);
        parameters.setPrivateKey(read("test-only-rsa4096-a.key.pem"));
        ContactList contacts;
        QJsonObject list = contactList();
        QJsonArray users = list.value("users").toArray();
        QJsonObject bob = users.at(1).toObject();
        bob.insert("pub_key", QString::fromLatin1(publicB));
        users.replace(1, bob);
        list.insert("users", users);
        contacts.loadContactList(list, 1);
        ZK_Crypt crypt(&parameters, &contacts);
        // Makes Bob's first key known beforehand. The other key further down is then reported as
        // changed, not as the first one seen.
        crypt.contactKeys()->check(kBob, publicB);
        m_window->setDirectory(&contacts, &parameters);
        m_window->setCrypt(&crypt);

        m_window->showOutcomingCall(kBob, false);
        m_window->show();
        QTRY_COMPARE_WITH_TIMEOUT(
            m_window->securityCode()->code(),
            SecurityCode::code(1, ZK_Crypt::publicKeyDer(publicA), kBob, ZK_Crypt::publicKeyDer(publicB)),
            30000);

        // The server names another key for bob while they talk.
        const QByteArray otherKey = read("test-only-rsa4096-a.pub-spki.pem");
        // This check is the only thing that happens between the two codes: the window has to learn
        // of the new key from it and renew the code without being shown again.
        QCOMPARE(crypt.contactKeys()->check(kBob, otherKey), ContactKeys::KeyState::Changed);
        const QString changed
            = SecurityCode::code(1, ZK_Crypt::publicKeyDer(publicA), kBob, ZK_Crypt::publicKeyDer(otherKey));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->securityCode()->code(), changed, 30000);
        QVERIFY(m_window->securityCode()->isVisibleTo(m_window.get()));
        // The change must also be announced in words, since new digits alone are easily missed.
        QVERIFY(Announcer::lastAnnouncement(m_window.get())
                    .contains(QStringLiteral("изменился во время звонка")));
        saveScreenshot(m_window.get(), QStringLiteral("callwidget-code-changed"));
    }

    // The four sounds are in the resources as 16-bit PCM WAV data, which the
    // sound player hands to the sound server without a decoder.
    void soundResources_data()
    {
        QTest::addColumn<Sound>("sound");
        QTest::newRow("ring") << Sound::Ring;
        QTest::newRow("ring-back") << Sound::RingBack;
        QTest::newRow("busy") << Sound::Busy;
        QTest::newRow("call end") << Sound::CallEnd;
    }
    void soundResources()
    {
        QFETCH(Sound, sound);
        // The address has the form qrc:/path, which QFile does not open. It takes the path with a
        // colon in front, so the scheme is checked and then replaced.
        const QUrl url(Calls::MediaCallSounds::urlOf(sound));
        QCOMPARE(url.scheme(), QStringLiteral("qrc"));
        QFile file(QLatin1Char(':') + url.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.size() > 1000);
        // Just enough for the fields read below, the last of which takes up bytes 34 and 35.
        const QByteArray header = file.read(36);
        QCOMPARE(header.left(4), QByteArray("RIFF"));
        // The format chunk has to follow directly after the WAVE mark, because the offsets 20 and
        // 34 are right only then. WAV numbers are little-endian, so they are converted and not
        // read in the machine's own order.
        QCOMPARE(header.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(qFromLittleEndian<quint16>(header.constData() + 20), quint16(1)); // PCM
        QCOMPARE(qFromLittleEndian<quint16>(header.constData() + 34), quint16(16)); // bits
    }

    // The mute button and the lines a call adds under its time (muted, no
    // microphone, a call waiting) fit the window in both languages: it grows
    // rather than cutting them off.
    void callLinesFit_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("Russian") << false;
        QTest::newRow("English") << true;
    }
    void callLinesFit()
    {
        QFETCH(bool, english);
        QTranslator translator;
        // The window was made in init(), before the translator is installed. The checks below
        // therefore also show that its texts follow a later change of language.
        if (english) {
            QVERIFY(translator.load(QStringLiteral(":/translations/en.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        // Runs on every way out, including the early return of a failed check, so that English
        // does not carry over into the next test. In the Russian row there is nothing to remove.
        const auto restore = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
        // The source texts are Russian, so without a translator they come back unchanged and the
        // same checks serve both rows.
        const auto translated
            = [](const char *text) { return QCoreApplication::translate("Calls::CallWidget", text); };
        // True when every visible label lies inside the window and every wrapped one is tall
        // enough for its text. It is polled by the callers, as the window may grow on a later
        // turn.
        const auto fits = [this] {
            // Applies pending layout changes first; otherwise the sizes read below could be those
            // from before the last text was set.
            m_window->layout()->activate();
            for (QWidget *child : m_window->findChildren<QWidget *>()) {
                if (!child->isVisibleTo(m_window.get()) || !qobject_cast<QLabel *>(child))
                    continue;
                const auto *label = static_cast<QLabel *>(child);
                // A label's own position is relative to its parent, so it is mapped to the window
                // before the two are compared.
                const QRect area(child->mapTo(m_window.get(), QPoint()), child->size());
                if (!m_window->rect().contains(area))
                    return false;
                // The height that the text needs at the present width. If the label is lower than
                // that, lines are cut off.
                if (label->wordWrap() && label->heightForWidth(label->width()) > label->height())
                    return false;
            }
            return true;
        };
        const QString language = english ? QStringLiteral("en") : QStringLiteral("ru");

        m_window->showIncomingCall(kBob, false);
        // While an incoming call rings there is nothing to mute; the button comes with the
        // connection.
        QVERIFY(!button("mute")->isVisible());
        QTest::mouseClick(button("accept"), Qt::LeftButton);
        m_window->connectionEstablished();
        QVERIFY(button("mute")->isVisible());
        QVERIFY(!button("mute")->isChecked());
        QCOMPARE(button("mute")->accessibleName(), translated("Выключить микрофон"));
        QSignalSpy switched(m_window.get(), &CallWidget::micStateChange);
        QTest::mouseClick(button("mute"), Qt::LeftButton);
        QCOMPARE(switched.count(), 1);
        // The signal carries whether the microphone is on, the opposite of the button's checked
        // state: muting emits false and checks the button.
        QCOMPARE(switched.first().first().toBool(), false);
        QVERIFY(button("mute")->isChecked());
        QCOMPARE(button("mute")->toolTip(), translated("Включить микрофон (Ctrl+D)"));
        QCOMPARE(text("microphone"), translated("Микрофон выключен: собеседник вас не слышит."));
        QTRY_VERIFY(fits());
        saveScreenshot(m_window.get(), QStringLiteral("call-muted-") + language);

        m_window->setMicrophoneAvailable(false);
        // The missing microphone takes over the line that said "muted": both use the same label.
        QCOMPARE(text("microphone"),
                 translated("Микрофон недоступен: собеседник вас не слышит. Звонок продолжается, вы слышите "
                            "собеседника."));
        QTRY_VERIFY(fits());
        saveScreenshot(m_window.get(), QStringLiteral("call-no-microphone-") + language);

        // Id 1 is Alice in the contact list, hence her name in the text below.
        m_window->showWaitingCall(1);
        QCOMPARE(text("waitingText"),
                 translated("Вам звонит %1. Ответить можно, когда этот звонок закончится.").arg("Alice"));
        QVERIFY(button("declineWaiting")->isVisible());
        QTRY_VERIFY(fits());
        saveScreenshot(m_window.get(), QStringLiteral("call-waiting-") + language);

        // The call's end takes the lines away; the next call starts without them.
        m_window->callEnd();
        // Takes back the mute clicked above, so it is no reason for the line in the next call. The
        // microphone is not reported as available again, and still the line is gone.
        m_window->setMuted(false);
        m_window->showOutcomingCall(kBob, false);
        // On an outgoing call the button is there from the start, unlike on an incoming one.
        QVERIFY(button("mute")->isVisible());
        QVERIFY(!m_window->findChild<QLabel *>(QStringLiteral("microphone"))->isVisible());
        QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("waitingCall"))->isVisible());
    }

    // Closing the window during a call counts as rejecting it: close() is accepted, the window
    // goes, and the request is sent exactly once.
    void closingRejectsOnce()
    {
        QSignalSpy rejected(m_window.get(), &CallWidget::requestReject);
        m_window->showIncomingCall(kBob, false);
        m_window->connectionEstablished();
        QVERIFY(m_window->close());
        QVERIFY(!m_window->isVisible());
        QCOMPARE(rejected.count(), 1);
    }

    // A program whose modules are missing or refused (this test program has
    // none beside it): the window says why a call cannot connect, and that a
    // connected call has no sound, instead of a silent wait.
    void missingModulesAreSaid()
    {
        // Keeps the window open with the reason until the reject button is clicked, as in
        // lostCallSaysWhy().
        m_window->setErrorCloseDelay(60000);
        m_window->showOutcomingCall(kBob, false);
        const QString engine
            = QStringLiteral("Звонок не может соединиться: модуль звонков не установлен или отклонён.");
        m_window->callLost(engine);
        m_window->callEnd();
        QCOMPARE(text("callStatus"), engine);
        saveScreenshot(m_window.get(), "call engine missing");
        // Closes the ended call, so the next one starts on a hidden window.
        QTest::mouseClick(button("reject"), Qt::LeftButton);

        // An audio module object is returned even though nothing was loaded, so failure() has to
        // be asked for the reason.
        QVERIFY(AudioModule::system());
        QVERIFY(!AudioModule::isLoaded());
        QVERIFY(!AudioModule::failure().isEmpty());
        m_window->showIncomingCall(kBob, false);
        m_window->connectionEstablished();
        // The call itself goes on: the status says that it is connected and adds that there is no
        // sound.
        QCOMPARE(
            text("callStatus"),
            QStringLiteral("Соединение установлено, но звука нет: модуль звука не установлен или отклонён"));
        saveScreenshot(m_window.get(), "audio module missing");
        // With sound of its own (a test's backend) nothing is missing.
        SyntheticAudioBackend devices;
        AudioBackend::install(&devices);
        // Reported once more on the same call, so that the status line is written anew with the
        // backend in place.
        m_window->connectionEstablished();
        // Taken out before the check: a failed QCOMPARE returns at once, and the installed pointer
        // would then outlive the local backend.
        AudioBackend::install(nullptr);
        QCOMPARE(text("callStatus"), QStringLiteral("Соединение установлено"));
    }
};

QUORVEL_TEST_MAIN(TestCallWidget)
#include "tst_callwidget.moc"
