/*
 * Plays whole calls between three real clients, alice, bob and carol, through one test server, and
 * reads the outcome from their windows, sounds, announcements and history, and from the frames the
 * server received. A fresh server and three signed-in members are made for each test and torn down
 * after it, while the synthetic microphones stay installed for the whole run. A test starts a call
 * through a member's direct or group director, waits for the windows to follow, then feeds a
 * different pitch into each microphone and listens at the media sessions to learn who hears whom.
 * CallRows gathers the call rows of one dialog, both as they arrive and from a reloaded history
 * page.
 */
#include "Announcer.h"
#include "AudioInput.h"
#include "CallCommands.h"
#include "CallRig.h"
#include "ChatCallConnection.h"
#include "ChatCallKeyStorage.h"
#include "ChatModel.h"
#include "ContactChatFlow.h"
#include "FixtureEditor.h"
#include "JsonAdapter.h"
#include "Organisation.h"
#include "PeerCrypto.h"
#include "RsaKeyStorage.h"
#include "SyntheticAudioBackend.h"
#include "SystemCallMessage.h"
#include "TestRunner.h"
#include "TestServer.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QQuickItem>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace TestSupport;
using CallRig::Ear;
using CallRig::frequencyOf;
using CallRig::hears;
using CallRig::kFrameSamples;
using CallRig::kTrio;
using CallRig::Member;
using CallRig::testPair;
using CallRig::tone;
using Calls::CallsDirector;
using Calls::ChatCallsDirector;

namespace {

// One limit serves the waits on a condition or a signal; the fixed pauses in the tests are there
// to let something settle, or to show that nothing happens.
constexpr int kWait = QuorvelTest::kEventWait;

// What one client's dialog with its peer shows of calls: every call event its
// link hands on to the conversation host, and its next history page, as the
// dialog pane's history model holds them (an end row reads from the rows
// before it).
class CallRows : public QObject
{
public:
    // Rows are gathered from construction on, so build this before the call is placed if its
    // invitation is to appear in `live`. The connections name this object as their context and end
    // with it.
    CallRows(Member &member, int peerId)
        : m_member(member)
        , m_peerId(peerId)
    {
        // The five signals share one signature, so a single handler can serve them all. It needs
        // no knowledge of which one fired, because the converter works from the JSON alone.
        for (auto signal : {&WSClient::call_invite_id, &WSClient::call_invite, &WSClient::call_accept,
                            &WSClient::call_reject, &WSClient::missing_call}) {
            connect(member.client.get(), signal, this, [this](QJsonObject *json) {
                // The event is wrapped as a one-item array so that it goes through the same
                // conversion as a history page; a difference between live and reloaded rows then
                // comes from the data or the model, not from this helper.
                for (BaseMessage *record : convert(QJsonArray {*json}))
                    m_live.addMessage(record);
                // The whole list is read again after each event rather than extended, because the
                // text of an end row depends on the rows already in the model.
                live = texts(m_live);
            });
        }
    }

    // The call rows seen so far, replaced as a whole after each event. history() leaves it alone.
    QStringList live;

    // The call rows' texts of the next history page; with `shown`, as their
    // rows show them (with their times).
    QStringList history(bool shown = false)
    {
        // Stays as the result if no page arrives in time, so a failed comparison shows this text
        // and not an empty list, which could pass for a page without calls.
        QStringList rows {QStringLiteral("no history page")};
        // The handler writes to the local `rows` by reference, so the connection must not outlive
        // this call; it is cut before returning, also when the wait ran out.
        const QMetaObject::Connection page = connect(
            m_member.client.get(), &WSClient::historyReceived, this, [this, &rows, shown](QJsonObject *json) {
                // Each page goes into a new model, so the result holds that page alone and nothing
                // from `m_live` or an earlier reload. The model is told of the coming load before
                // it is given the records.
                ChatModel model(ChatView::Dialog);
                model.prepareToLoadHistory();
                model.loadMoreMessages(convert(json->value("history").toArray()));
                rows = texts(model, shown);
            });
        // The spy is set up before the request goes out, so the reply cannot slip by between
        // asking and waiting.
        QSignalSpy received(m_member.client.get(), &WSClient::historyReceived);
        m_member.client->loadHistory(m_peerId, QString());
        received.wait(kWait);
        disconnect(page);
        return rows;
    }

    // Records of the items, oldest first, as the member's dialog pane converts them.
    QVector<BaseMessage *> convert(const QJsonArray &items) const
    {
        // Parameters::instance is one pointer for the process, while three members live in it. It
        // is pointed at this member for the conversion, so that the rows come out from this
        // member's side, and put back afterwards. Keep the restore on every way out if a return is
        // added here, or the other members would go on with the wrong parameters.
        QuorvelSettings::Parameters *process = QuorvelSettings::Parameters::instance;
        QuorvelSettings::Parameters::instance = m_member.parameters.get();
        JsonAdapter converter(m_member.contacts->findUserById(m_peerId), false, m_member.contacts.get());
        const QVector<BaseMessage *> records = converter.getMessages(items, false);
        QuorvelSettings::Parameters::instance = process;
        return records;
    }

    // The texts of the call rows of a model, top to bottom.
    static QStringList texts(const ChatModel &model, bool shown = false)
    {
        // One model row can hold several records, so both levels are walked. Records that are not
        // call messages are passed over, which lets the tests compare the complete list of call
        // rows.
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            for (const BaseMessage *record : model.messagesAt(row)) {
                if (const auto *call = dynamic_cast<const SystemCallMessage *>(record))
                    rows << (shown ? call->rowText() : call->text());
            }
        }
        return rows;
    }

private:
    // Held by reference: the member has to outlive this object. A test that replaces a member must
    // build its CallRows after the replacement.
    Member &m_member;
    int m_peerId;
    // Keeps the events of the whole call together, since an end row that was given a model of its
    // own would have no earlier rows to read from.
    ChatModel m_live {ChatView::Dialog};
};

} // namespace

// Calls between real clients through our server over TLS, each client wired
// as the main window wires it, with synthetic microphones and the loopback
// engine.
class TestE2eCalls : public QObject
{
    Q_OBJECT

private:
    // One backend shared by all the members in the process. Its input devices carry the members'
    // names, which is how a test feeds or removes the microphone of one person.
    SyntheticAudioBackend m_devices;
    // Declared before the members, so even without cleanup() the members would be destroyed first
    // and the server last.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<Member> m_alice;
    std::unique_ptr<Member> m_bob;
    std::unique_ptr<Member> m_carol;

    // Needs a running server, as it takes the address from `m_server`; init() starts that first.
    bool signIn(Member &member) { return CallRig::signIn(member, m_server->address(), kWait); }

    // Speaks into every member's microphone, each its own pitch, a frame at a
    // time, until pred holds.
    bool speakUntil(const std::function<bool()> &pred)
    {
        // The pitches differ so that a frequency found at an ear tells whose voice it is. Tests
        // rely on these numbers: 440 is alice, 1000 is bob and 700 is carol.
        const QList<QPair<QString, double>> voices {{"alice", 440}, {"bob", 1000}, {"carol", 700}};
        const QDeadlineTimer deadline(QuorvelTest::kEventWait);
        for (int frame = 0; !deadline.hasExpired(); ++frame) {
            // The start position moves on by one frame's samples per turn: 0, then kFrameSamples,
            // then twice that. The tone therefore runs on from frame to frame and does not
            // restart, which keeps its pitch measurable.
            for (const auto &voice : voices)
                m_devices.feed(voice.first, tone(voice.second, 1, frame * kFrameSamples));
            // Runs the event loop, without which neither network nor audio events would be handled
            // between frames. The predicate is tested after this pause, so it sees what the newest
            // frame brought, and at least one frame is fed before it can hold.
            QTest::qWait(5);
            if (pred())
                return true;
        }
        // Reached when the deadline passes without the predicate holding; callers wrap the call in
        // QVERIFY to turn that into a failure.
        return false;
    }

    // alice calls bob, bob answers: both talk.
    void connectAliceAndBob()
    {
        // Returns once both windows report the connection, not just one, because callers go
        // straight on to attach ears to the two media sessions.
        m_alice->direct()->createRequestCallInvite(m_bob->userId);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->window()->isVisible(), kWait);
        QTest::mouseClick(m_bob->button("accept"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_alice->label("callStatus"), QStringLiteral("Соединение установлено"),
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_bob->label("callStatus"), QStringLiteral("Соединение установлено"),
                                  kWait);
    }

    // Speaks into every microphone for `frames` frames of 20 ms.
    void speak(int frames)
    {
        for (int frame = 0; frame < frames; ++frame) {
            m_devices.feed(QStringLiteral("alice"), tone(440, 1, frame * kFrameSamples));
            m_devices.feed(QStringLiteral("bob"), tone(1000, 1, frame * kFrameSamples));
            QTest::qWait(5);
        }
    }

    // No frame the server saw carries a session description or a candidate in clear.
    void serverSawNoMediaText()
    {
        // Looks through the frames kept since this test's server was started. The three texts are
        // a session description's version line, an ICE candidate and a DTLS fingerprint line. Call
        // it after sound has been heard, when the negotiation has taken place; before that there
        // would be little to search.
        for (const ReceivedFrame &frame : m_server->receivedFrames()) {
            QVERIFY2(!frame.text.contains(QLatin1String("v=0")), qPrintable(frame.command));
            QVERIFY2(!frame.text.contains(QLatin1String("candidate:")), qPrintable(frame.command));
            QVERIFY2(!frame.text.contains(QLatin1String("a=fingerprint")), qPrintable(frame.command));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The key storage is a single instance for the process, so the generator is set once,
        // before the first member exists, and holds for all tests.
        Calls::RsaKeyStorage::instance().setGenerator(&testPair);
        m_devices.setDevices(AudioMode::Input, {"alice", "bob", "carol"});
        // The backend keeps being used through this pointer, so it is taken out again in
        // cleanupTestCase(), while `m_devices` still exists.
        AudioBackend::install(&m_devices);
    }
    void cleanupTestCase() { AudioBackend::install(nullptr); }

    void init()
    {
        QString error;
        // A failed start gives a null pointer and leaves the reason in `error`, which the next
        // check prints.
        m_server = TestServer::started(CallRig::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        // The name is also the name of the member's microphone in `m_devices`, and the numbers 1,
        // 2 and 3 are the user ids that the companion lists and pair states are compared with.
        // Change them together.
        m_alice = std::make_unique<Member>(QStringLiteral("alice"), 1);
        m_bob = std::make_unique<Member>(QStringLiteral("bob"), 2);
        m_carol = std::make_unique<Member>(QStringLiteral("carol"), 3);
        QVERIFY(signIn(*m_alice));
        QVERIFY(signIn(*m_bob));
        QVERIFY(signIn(*m_carol));
    }
    void cleanup()
    {
        // Undoes what microphoneLostMidCall() does to the shared backend. It is done here and not
        // in that test, because cleanup() also runs after a test that failed halfway.
        m_devices.setCaptureFails({});
        m_devices.setDevices(AudioMode::Input, {"alice", "bob", "carol"});
        // The clients go before the server they are connected to.
        m_carol.reset();
        m_bob.reset();
        m_alice.reset();
        // Objects the members left to deleteLater() are destroyed now, while the server still
        // exists, and do not linger into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_server.reset();
    }

    void oneToOneCall()
    {
        m_alice->direct()->createRequestCallInvite(m_bob->userId);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->window()->isVisible(), kWait);
        QVERIFY(m_alice->window()->isVisible());
        // alice's side is read without waiting: if bob's window already rings, her own must have
        // reached the waiting state.
        QCOMPARE(m_alice->label("typeCall"), QStringLiteral("Исходящий вызов"));
        QCOMPARE(m_alice->label("callStatus"), QStringLiteral("Ожидание ответа"));
        // The first sound of the caller has to be the looped ring-back, with nothing played ahead
        // of it.
        QCOMPARE(
            m_alice->sounds->events.first(),
            RecordingSounds::played(RecordingSounds::Sound::RingBack, RecordingSounds::Playback::Looped));
        QCOMPARE(m_bob->label("typeCall"), QStringLiteral("Входящий вызов"));
        QCOMPARE(m_bob->label("login"), QStringLiteral("Алиса"));

        QTest::mouseClick(m_bob->button("accept"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_alice->label("callStatus"), QStringLiteral("Соединение установлено"),
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_bob->label("callStatus"), QStringLiteral("Соединение установлено"),
                                  kWait);
        // Read right after the connection, while the talk has lasted less than a second.
        QCOMPARE(m_bob->label("timer"), QStringLiteral("00:00:00"));

        Ear aliceEar;
        Ear bobEar;
        aliceEar.listen(m_alice->direct()->mediaSession(), this);
        bobEar.listen(m_bob->direct()->mediaSession(), this);
        // The expected pitches are crossed: alice's ear waits for bob's 1000 and bob's for alice's
        // 440. A member's own voice coming back would not satisfy this.
        QVERIFY(speakUntil([&] { return hears(aliceEar, 1000) && hears(bobEar, 440); }));
        serverSawNoMediaText();

        // alice hangs up: both windows close, both directors are idle.
        QTest::mouseClick(m_alice->button("reject"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_alice->window()->isVisible(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_bob->window()->isVisible(), kWait);
        QVERIFY(!m_alice->direct()->callInProgress());
        QVERIFY(!m_bob->direct()->callInProgress());
        QCOMPARE(m_bob->sounds->events.last(),
                 RecordingSounds::played(RecordingSounds::Sound::CallEnd, RecordingSounds::Playback::Once));
        // Closed windows show only that the clients are done; this waits until the server has
        // dropped the call as well.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().activeCalls(), 0, kWait);
    }

    // Each side's rows name its own side of the call, live and after a reload
    // (regression: the caller read "Incoming call rejected.", the callee
    // "Outgoing call rejected." and saw no accepted row until a reload).
    void callRowsNameEachSide_data()
    {
        QTest::addColumn<bool>("callerHangsUp");
        QTest::newRow("the caller hangs up") << true;
        QTest::newRow("the callee hangs up") << false;
    }
    void callRowsNameEachSide()
    {
        QFETCH(bool, callerHangsUp);
        // Both collectors are in place before the invitation is sent, since the live lists are
        // expected to begin with it.
        CallRows aliceRows(*m_alice, m_bob->userId);
        CallRows bobRows(*m_bob, m_alice->userId);
        m_alice->direct()->createRequestCallInvite(m_bob->userId);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->window()->isVisible(), kWait);
        QTest::mouseClick(m_bob->button("accept"), Qt::LeftButton);
        // The callee's own accept, which it gets as well, leaves the key exchange alone.
        QTRY_COMPARE_WITH_TIMEOUT(m_alice->label("callStatus"), QStringLiteral("Соединение установлено"),
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_bob->label("callStatus"), QStringLiteral("Соединение установлено"),
                                  kWait);
        // Frames from both users are counted together, so the expected 1 means a single public key
        // for the whole call. An answer by the callee to its own accept would make it 2.
        int pubKeys = 0;
        for (const ReceivedFrame &frame : m_server->framesOf(QStringLiteral("callSdp")))
            pubKeys += frame.json.value("type").toString() == QLatin1String("pub_key") ? 1 : 0;
        QCOMPARE(pubKeys, 1);
        QCOMPARE(bobRows.live, QStringList({"Входящий вызов.", "Входящий вызов принят."}));

        // The same button declines a ringing call and hangs up a running one; here the call is
        // already connected.
        QTest::mouseClick((callerHangsUp ? m_alice : m_bob)->button("reject"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_alice->window()->isVisible() && !m_bob->window()->isVisible(), kWait);
        // The end of a talked call says how long it lasted (seconds here).
        const auto ended = [](QStringList rows) {
            // The duration varies from run to run, so a last row such as "Вызов завершён.
            // Длительность: 0:03." is replaced by "ended". The pattern takes durations under a
            // minute: "1:02" stays as it is and fails the comparison with its real text. The
            // emptiness check comes first because last() needs an element, and the list is a copy,
            // so the collected rows are untouched.
            if (!rows.isEmpty()
                && QRegularExpression(QStringLiteral("^Вызов завершён. Длительность: 0:\\d\\d\\.$"))
                       .match(rows.last())
                       .hasMatch())
                rows.last() = QStringLiteral("ended");
            return rows;
        };
        const QStringList aliceSees {"Исходящий вызов.", "Исходящий вызов принят.", "ended"};
        const QStringList bobSees {"Входящий вызов.", "Входящий вызов принят.", "ended"};
        QTRY_COMPARE_WITH_TIMEOUT(ended(aliceRows.live), aliceSees, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(ended(bobRows.live), bobSees, kWait);
        // The history is compared without retrying, since history() does its own waiting and the
        // live rows have already shown that both clients saw the end.
        QCOMPARE(ended(aliceRows.history()), aliceSees);
        QCOMPARE(ended(bobRows.history()), bobSees);
    }

    // The mute button and its key: the microphone stops, the window shows
    // and says so; the other side hears silence and sees nothing change.
    void muteInAOneToOneCall_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("the mute button") << false;
        QTest::newRow("Ctrl+D") << true;
    }
    void muteInAOneToOneCall()
    {
        QFETCH(bool, byKey);
        connectAliceAndBob();
        Ear aliceEar;
        Ear bobEar;
        aliceEar.listen(m_alice->direct()->mediaSession(), this);
        bobEar.listen(m_bob->direct()->mediaSession(), this);
        QVERIFY(speakUntil([&] { return hears(aliceEar, 1000) && hears(bobEar, 440); }));

        Calls::CallWidget *window = m_bob->window();
        QPushButton *mute = m_bob->button("mute");
        auto *line = window->findChild<QLabel *>(QStringLiteral("microphone"));
        QVERIFY(mute->isVisible());
        QVERIFY(!line->isVisible());
        // A key press reaches the window's shortcut only while the window is active, so that way
        // activates it first; the click needs no such step.
        const auto toggle = [&] {
            if (byKey) {
                window->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(window));
                QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
            } else {
                QTest::mouseClick(mute, Qt::LeftButton);
            }
        };
        toggle();
        // The microphone is what the test waits for; the button and the line are then read at
        // once, so they have to change together with it.
        QTRY_VERIFY_WITH_TIMEOUT(!m_bob->calls->audioInput()->micEnabled(), kWait);
        QVERIFY(mute->isChecked());
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("Микрофон выключен: собеседник вас не слышит."));
        QTRY_VERIFY_WITH_TIMEOUT(
            Announcer::lastAnnouncement(window).contains(QStringLiteral("Микрофон выключен")), kWait);

        // alice keeps being heard; of bob she hears nothing, and her window is as it was.
        QTest::qWait(300);
        // The pause before this lets sound sent before the mute arrive, so that clearing drops it
        // and the check below measures what came afterwards.
        aliceEar.heard.clear();
        bobEar.heard.clear();
        // speakUntil() goes on feeding bob's microphone too, so his silence at alice's end comes
        // from the mute and not from a lack of input. Waiting for alice at bob's ear also shows
        // that the connection still carries sound.
        QVERIFY(speakUntil([&] { return hears(bobEar, 440); }));
        // The ceiling is 3 * 3840 = 11520 and not zero, which leaves room for a short remainder
        // while staying far from a continuing voice.
        QVERIFY2(aliceEar.heard.size() <= 3 * 3840, qPrintable(QString::number(aliceEar.heard.size())));
        QCOMPARE(m_alice->label("callStatus"), QStringLiteral("Соединение установлено"));
        QVERIFY(!m_alice->window()->findChild<QLabel *>(QStringLiteral("microphone"))->isVisible());
        QVERIFY(m_alice->direct()->callInProgress() && m_bob->direct()->callInProgress());

        toggle();
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->calls->audioInput()->micEnabled(), kWait);
        QVERIFY(!mute->isChecked());
        QVERIFY(!line->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(
            Announcer::lastAnnouncement(window).contains(QStringLiteral("Микрофон включён")), kWait);
        // Cleared so that bob's voice from before the mute cannot pass for his return.
        aliceEar.heard.clear();
        QVERIFY(speakUntil([&] { return hears(aliceEar, 1000); }));
    }

    // bob's microphone goes away during the call: his window says so at
    // once, he keeps hearing alice, and he is heard again once it is back.
    void microphoneLostMidCall()
    {
        connectAliceAndBob();
        Ear aliceEar;
        Ear bobEar;
        aliceEar.listen(m_alice->direct()->mediaSession(), this);
        bobEar.listen(m_bob->direct()->mediaSession(), this);
        QVERIFY(speakUntil([&] { return hears(aliceEar, 1000) && hears(bobEar, 440); }));

        // No other microphone records for him either.
        m_devices.setCaptureFails({QString()});
        // The capture failure is set ahead of this change, so a search for another microphone set
        // off by the new list already meets it. The devices of alice and carol stay listed, which
        // keeps the loss to bob alone.
        m_devices.setDevices(AudioMode::Input, {"alice", "carol"});
        auto *line = m_bob->window()->findChild<QLabel *>(QStringLiteral("microphone"));
        QTRY_VERIFY_WITH_TIMEOUT(line->isVisible(), kWait);
        const QString said = QStringLiteral(
            "Микрофон недоступен: собеседник вас не слышит. Звонок продолжается, вы слышите собеседника.");
        QCOMPARE(line->text(), said);
        QTRY_COMPARE_WITH_TIMEOUT(Announcer::lastAnnouncement(m_bob->window()), said, kWait);
        QVERIFY(!m_alice->window()->findChild<QLabel *>(QStringLiteral("microphone"))->isVisible());

        // Starts from an empty ear, so alice's voice must arrive after the microphone was lost for
        // the next check to hold.
        bobEar.heard.clear();
        QVERIFY(speakUntil([&] { return hears(bobEar, 440); }));
        QVERIFY(m_bob->window()->isVisible());
        QVERIFY(m_alice->direct()->callInProgress() && m_bob->direct()->callInProgress());

        // Only the device list is restored; the capture failure stays in force until cleanup().
        // bob therefore has to be recorded from his own named device again.
        m_devices.setDevices(AudioMode::Input, {"alice", "bob", "carol"});
        QTRY_VERIFY_WITH_TIMEOUT(!line->isVisible(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(
            Announcer::lastAnnouncement(m_bob->window()).contains(QStringLiteral("Микрофон снова работает")),
            kWait);
        aliceEar.heard.clear();
        QVERIFY(speakUntil([&] { return hears(aliceEar, 1000); }));
    }

    // Someone calls bob while he talks (the server rings a busy callee): the
    // call waits in his window, never joins; declined, or ringing once the
    // running call ends.
    void secondCallWaits_data()
    {
        QTest::addColumn<bool>("declined");
        QTest::newRow("declined during the call") << true;
        QTest::newRow("rings when the call ends") << false;
    }
    void secondCallWaits()
    {
        QFETCH(bool, declined);
        connectAliceAndBob();
        // Kept to prove later that the second invitation did not replace the call he is in.
        const QString running = m_bob->direct()->inviteId();
        // The invitation is put together by hand and sent to bob alone. carol's own client has
        // placed no call, so whatever follows for 777 is the work of bob's client.
        m_server->deliver(m_bob->userId,
                          {{"command", "call_invite"},
                           {"invite_id", "777"},
                           {"from", m_carol->userId},
                           {"to", m_bob->userId},
                           {"receivedtime", QDateTime::currentSecsSinceEpoch()}});
        auto *waiting = m_bob->window()->findChild<QWidget *>(QStringLiteral("waitingCall"));
        QTRY_VERIFY_WITH_TIMEOUT(waiting->isVisible(), kWait);
        const QString said
            = QStringLiteral("Вам звонит Карина. Ответить можно, когда этот звонок закончится.");
        QCOMPARE(m_bob->label("waitingText"), said);
        QTRY_VERIFY_WITH_TIMEOUT(Announcer::lastAnnouncement(m_bob->window()).contains(said), kWait);
        QCOMPARE(m_bob->direct()->inviteId(), running);
        QCOMPARE(m_bob->label("login"), QStringLiteral("Алиса"));
        // Counts the rejects that bob sent for 777. The comparison gives true or false and so adds
        // 1 or 0; a reject from alice or for the running call leaves the count unchanged.
        const auto rejectsOf777 = [this] {
            int rejects = 0;
            for (const ReceivedFrame &frame : m_server->framesOf(QStringLiteral("callReject")))
                rejects += frame.userId == m_bob->userId && frame.json.value("request").toString() == "777";
            return rejects;
        };

        if (declined) {
            QTest::mouseClick(m_bob->button("declineWaiting"), Qt::LeftButton);
            // Exactly one reject goes out, and it names the waiting call; the checks after it show
            // that the running call kept its status and its id.
            QTRY_COMPARE_WITH_TIMEOUT(rejectsOf777(), 1, kWait);
            QVERIFY(!waiting->isVisible());
            QCOMPARE(m_bob->label("callStatus"), QStringLiteral("Соединение установлено"));
            QVERIFY(m_bob->direct()->callInProgress());
            QCOMPARE(m_bob->direct()->inviteId(), running);
            return;
        }
        // While the call waits, the server must not have been told no, or there would be nothing
        // left to ring.
        QCOMPARE(rejectsOf777(), 0);
        QTest::mouseClick(m_alice->button("reject"), Qt::LeftButton);
        // Once alice hangs up, the waiting invitation becomes bob's current one, and the window
        // changes from the talk to an incoming call from carol.
        QTRY_COMPARE_WITH_TIMEOUT(m_bob->direct()->inviteId(), QStringLiteral("777"), kWait);
        QVERIFY(m_bob->window()->isVisible());
        QCOMPARE(m_bob->label("typeCall"), QStringLiteral("Входящий вызов"));
        QCOMPARE(m_bob->label("login"), QStringLiteral("Карина"));
        QVERIFY(m_bob->button("accept")->isVisible());
        QVERIFY(!waiting->isVisible());
        // Nothing was answered for him.
        QVERIFY(!m_bob->calls->audioInput()->micEnabled());
        // Closing a ringing window counts as declining, so this ends with one reject for 777, as
        // the decline button does in the other case.
        QVERIFY(m_bob->window()->close());
        QTRY_COMPARE_WITH_TIMEOUT(rejectsOf777(), 1, kWait);
    }

    // Every call row shows its time and its outcome, the same in both
    // histories, live and after a reload; a call to someone offline too
    // (regression: it left nothing but its invitation, and nothing at all
    // for the person called).
    void callOutcomesInBothHistories_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("aliceSees");
        QTest::addColumn<QStringList>("bobSees");
        // The two lists of a case must be equally long, because the test pairs the rows of both
        // sides by index: two and two here, one and one for the offline callee.
        QTest::newRow("declined") << "declined"
                                  << QStringList {"Исходящий вызов.", "Исходящий вызов отклонен."}
                                  << QStringList {"Входящий вызов.", "Входящий вызов отклонен."};
        QTest::newRow("cancelled") << "cancelled" << QStringList {"Исходящий вызов.", "Вызов отменён."}
                                   << QStringList {"Входящий вызов.", "Пропущенный вызов."};
        QTest::newRow("the callee offline") << "offline" << QStringList {"Исходящий вызов: нет ответа."}
                                            << QStringList {"Пропущенный вызов."};
    }
    void callOutcomesInBothHistories()
    {
        QFETCH(QString, outcome);
        QFETCH(QStringList, aliceSees);
        QFETCH(QStringList, bobSees);
        if (outcome == QLatin1String("offline")) {
            // The client is taken away first, and the test goes on only when the server has
            // noticed; an invitation sent earlier could still be delivered to him. From here to
            // his return `m_bob` is null, which is why the calls below use the plain id 2.
            m_bob.reset();
            QTRY_VERIFY_WITH_TIMEOUT(!m_server->isOnline(2), kWait);
        }
        CallRows aliceRows(*m_alice, 2);
        // Shortens the time a failed call's window stays open, so the offline case does not have
        // to sit through the usual delay.
        m_alice->window()->setErrorCloseDelay(100);
        m_alice->direct()->createRequestCallInvite(2);
        if (outcome == QLatin1String("offline")) {
            // bob may come back only after the call is over at alice's side. Signing in earlier
            // could let him take part in a call that is meant to go unanswered.
            QTRY_VERIFY_WITH_TIMEOUT(!m_alice->direct()->callInProgress(), kWait);
            m_bob = std::make_unique<Member>(QStringLiteral("bob"), 2);
            QVERIFY(signIn(*m_bob));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_bob->window()->isVisible(), kWait);
            // One button gives two outcomes: pressed by bob it declines, pressed by alice before
            // he answers it cancels.
            QTest::mouseClick((outcome == QLatin1String("declined") ? m_bob : m_alice)->button("reject"),
                              Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_alice->window()->isVisible() && !m_bob->window()->isVisible(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(aliceRows.live, aliceSees, kWait);
        // Built this late because `m_bob` may have been replaced above. His side is therefore
        // checked through the reloaded history, not through live rows.
        CallRows bobRows(*m_bob, 1);
        QCOMPARE(aliceRows.history(), aliceSees);
        QCOMPARE(bobRows.history(), bobSees);

        // Each row shows its time, the same on both sides.
        const QStringList aliceShown = aliceRows.history(true);
        const QStringList bobShown = bobRows.history(true);
        QCOMPARE(aliceShown.size(), aliceSees.size());
        QCOMPARE(bobShown.size(), bobSees.size());
        // Takes a time at the very end of the row: "Пропущенный вызов. 14:05" gives "14:05". The
        // text in front is checked separately with startsWith(), and the captured times must be
        // the same for both members.
        const QRegularExpression time(QStringLiteral(" (\\d\\d:\\d\\d)$"));
        for (int row = 0; row < aliceShown.size(); ++row) {
            const QRegularExpressionMatch atAlice = time.match(aliceShown.at(row));
            const QRegularExpressionMatch atBob = time.match(bobShown.at(row));
            QVERIFY2(atAlice.hasMatch() && aliceShown.at(row).startsWith(aliceSees.at(row)),
                     qPrintable(aliceShown.at(row)));
            QVERIFY2(atBob.hasMatch() && bobShown.at(row).startsWith(bobSees.at(row)),
                     qPrintable(bobShown.at(row)));
            QCOMPARE(atAlice.captured(1), atBob.captured(1));
        }
    }

    void busyCallee()
    {
        m_alice->direct()->createRequestCallInvite(m_bob->userId);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->window()->isVisible(), kWait);
        QTest::mouseClick(m_bob->button("accept"), Qt::LeftButton);
        // A media session at bob's side is enough to make him busy; this test has no need of
        // sound, so it does not wait for the connected status.
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->direct()->mediaSession() && m_alice->direct()->callInProgress(),
                                 kWait);

        // The failed call's window closes by itself after this many milliseconds. It has to stay
        // long enough for the status below to be read, and nothing clicks it away.
        m_carol->window()->setErrorCloseDelay(200);
        m_carol->direct()->createRequestCallInvite(m_bob->userId);
        // She mutes while it rings; the mute ends with the call.
        QTest::mouseClick(m_carol->button("mute"), Qt::LeftButton);
        QVERIFY(m_carol->calls->audioInput()->isMuted());
        QTRY_COMPARE_WITH_TIMEOUT(m_carol->label("callStatus"),
                                  QStringLiteral("Абонент сейчас разговаривает..."), kWait);
        QVERIFY(m_carol->button("accept")->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!m_carol->window()->isVisible(), kWait);
        QVERIFY(!m_carol->direct()->callInProgress());
        // The mute belonged to the failed call; left in place, it would silence her next one
        // without her knowing.
        QVERIFY(!m_carol->calls->audioInput()->isMuted());
        QVERIFY(m_bob->window()->isVisible()); // bob's call goes on
    }

    void earlyReject()
    {
        m_alice->direct()->createRequestCallInvite(m_bob->userId);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->window()->isVisible(), kWait);
        // bob closes the ringing window: one reject, both sides end.
        QVERIFY(m_bob->window()->close());
        QTRY_VERIFY_WITH_TIMEOUT(!m_alice->window()->isVisible(), kWait);
        QVERIFY(!m_bob->window()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!m_alice->direct()->callInProgress(), kWait);
        QVERIFY(!m_bob->direct()->callInProgress());
        // Counted once both directors are idle, so that a second reject sent while the call was
        // closing down would be included. Frames from alice are left out.
        int rejects = 0;
        for (const ReceivedFrame &frame : m_server->framesOf(QStringLiteral("callReject")))
            rejects += frame.userId == m_bob->userId ? 1 : 0;
        QCOMPARE(rejects, 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().activeCalls(), 0, kWait);
    }

    void groupCall()
    {
        Member *members[] = {m_alice.get(), m_bob.get(), m_carol.get()};
        // alice is the one who starts the call, hence her "outcoming" page against the "incoming"
        // one of the others, who still have to accept.
        m_alice->group()->requestCallState(kTrio);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->groupWindow()->isVisible() && m_carol->groupWindow()->isVisible(),
                                 kWait);
        QCOMPARE(m_alice->pageState(), QStringLiteral("outcoming"));
        QCOMPARE(m_bob->pageState(), QStringLiteral("incoming"));
        QCOMPARE(
            m_bob->groupWindow()->rootObject()->findChild<QObject *>("name")->property("text").toString(),
            QStringLiteral("Trio"));

        m_bob->groupWindow()->handleAcceptButtonClick();
        m_carol->groupWindow()->handleAcceptButtonClick();
        // Three pairs under one call key, each side talking.
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->group()->companions() == (QList<int> {2, 3})
                                     && m_bob->group()->companions() == (QList<int> {1, 3})
                                     && m_carol->group()->companions() == (QList<int> {1, 2}),
                                 kWait);
        // The server keeps the state of a pair under an ordered couple of ids, and which of the
        // two comes first is of no interest here. For 2 and 3 both (2, 3) and (3, 2) are tried,
        // and either may be the one that is ready.
        for (const auto &pair : {qMakePair(1, 2), qMakePair(1, 3), qMakePair(2, 3)}) {
            QTRY_VERIFY_WITH_TIMEOUT(m_server->calls().p2pState(kTrio, pair.first, pair.second) == "READY"
                                         || m_server->calls().p2pState(kTrio, pair.second, pair.first)
                                             == "READY",
                                     kWait);
        }
        // Compared after all pairs are ready, because by then the call key has reached everyone.
        // Equal keys show that the three pairs form one call and not three separate ones.
        QCOMPARE(m_bob->group()->keyStorage()->key(), m_alice->group()->keyStorage()->key());
        QCOMPARE(m_carol->group()->keyStorage()->key(), m_alice->group()->keyStorage()->key());
        for (Member *member : members)
            QTRY_COMPARE_WITH_TIMEOUT(member->pageState(), QString(), kWait);

        // Audio in all six directions: each connection hears its companion.
        const QHash<int, double> pitch {{1, 440}, {2, 1000}, {3, 700}};
        // The pitches again, this time by user id, and they must match those in speakUntil().
        QHash<QString, Ear *> ears;
        // Owns the ears, while `ears` just points at them. Being allocated one by one, they keep
        // their addresses when the vector grows.
        std::vector<std::unique_ptr<Ear>> owned;
        for (Member *member : members) {
            for (int companion : member->group()->companions()) {
                owned.push_back(std::make_unique<Ear>());
                owned.back()->listen(member->group()->connectionTo(companion)->mediaSession(), this);
                // The key reads as listener and speaker: "1<-2" is what alice hears of bob. Three
                // members with two companions each give the six entries checked below.
                ears.insert(QStringLiteral("%1<-%2").arg(member->userId).arg(companion), owned.back().get());
            }
        }
        QCOMPARE(ears.size(), 6);
        QVERIFY(speakUntil([&] {
            for (auto it = ears.cbegin(); it != ears.cend(); ++it) {
                // The speaker's id is the part after the dash: "1<-2" gives "2", which looks up
                // 1000. All six ears must pass in the same round, so one silent direction holds up
                // the whole check.
                if (!hears(*it.value(), pitch.value(it.key().section(QLatin1Char('-'), 1).toInt())))
                    return false;
            }
            return true;
        }));
        serverSawNoMediaText();

        // carol leaves; alice and bob go on and see her connection finished.
        m_carol->groupWindow()->handleHangupButtonClick();
        QVERIFY(!m_carol->groupWindow()->isVisible());
        // The others learn of it through the server, so their lists are waited for, whereas
        // carol's own window has to be hidden at once.
        QTRY_COMPARE_WITH_TIMEOUT(m_alice->group()->companions(), QList<int> {2}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_bob->group()->companions(), QList<int> {1}, kWait);
        QVERIFY(m_alice->groupWindow()->isVisible());
        QVERIFY(m_bob->groupWindow()->isVisible());
        QObject *rows = m_alice->groupWindow()->rootObject()->findChild<QObject *>("participants");
        auto *model = rows->property("model").value<QAbstractItemModel *>();
        // Every participant becomes a "name=status" text. Roles are looked up by name, so the test
        // does not depend on their numbers, only on "name" and "status" existing in the model.
        QStringList states;
        for (int row = 0; row < model->rowCount(); ++row)
            states << model->data(model->index(row, 0), model->roleNames().key("name")).toString() + "="
                    + model->data(model->index(row, 0), model->roleNames().key("status")).toString();
        // carol is gone from the companions but stays in the visible list, with her connection
        // shown as finished.
        QVERIFY2(states.contains(QStringLiteral("Карина=соединение завершено")),
                 qPrintable(states.join(',')));

        // The last hang-up finishes the call for everyone.
        m_bob->groupWindow()->handleHangupButtonClick();
        // alice does nothing herself: with bob gone she is alone, and her window has to close
        // without a click.
        QTRY_VERIFY_WITH_TIMEOUT(!m_alice->groupWindow()->isVisible(), kWait);
        QCOMPARE(m_alice->group()->state(), int(ChatCallsDirector::Ended));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().activeChatCalls(), 0, kWait);
    }

    // A member who leaves the chat during its call leaves the call: the others
    // close their connections to her at once (the chat's new members come in
    // a "chat_update" their messaging hubs apply) and show them finished; her
    // own call ends with the chat. With QUORVEL_GRAB_DIR set, alice's window
    // is kept as a picture.
    void memberWhoLeavesTheChatLeavesTheCall()
    {
        // The hubs exist before the call, so they are there to apply the chat update to the
        // contacts. They hold plain pointers into the members and, being local, are destroyed
        // before cleanup() deletes those.
        std::vector<std::unique_ptr<ContactChatFlow>> hubs;
        for (Member *member : {m_alice.get(), m_bob.get(), m_carol.get()})
            hubs.push_back(std::make_unique<ContactChatFlow>(
                nullptr,
                ContactChatFlow::Services {member->client.get(), member->contacts.get(),
                                           member->parameters.get(), member->crypt.get(),
                                           member->settings.get()}));
        m_alice->group()->requestCallState(kTrio);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->groupWindow()->isVisible() && m_carol->groupWindow()->isVisible(),
                                 kWait);
        m_bob->groupWindow()->handleAcceptButtonClick();
        m_carol->groupWindow()->handleAcceptButtonClick();
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->group()->companions() == (QList<int> {2, 3})
                                     && m_bob->group()->companions() == (QList<int> {1, 3})
                                     && m_carol->group()->companions() == (QList<int> {1, 2}),
                                 kWait);
        // Every pair has exchanged the call's key.
        for (const auto &pair : {qMakePair(1, 2), qMakePair(1, 3), qMakePair(2, 3)}) {
            // As in the group call test, either order of the two ids will do.
            QTRY_VERIFY_WITH_TIMEOUT(m_server->calls().p2pState(kTrio, pair.first, pair.second) == "READY"
                                         || m_server->calls().p2pState(kTrio, pair.second, pair.first)
                                             == "READY",
                                     kWait);
        }
        for (Member *member : {m_bob.get(), m_carol.get()})
            QTRY_COMPARE_WITH_TIMEOUT(member->group()->keyStorage()->key(),
                                      m_alice->group()->keyStorage()->key(), kWait);

        // carol leaves the chat (its list's "delete chat" for a member who does not own it).
        QSignalSpy aliceUpdated(m_alice->client.get(), &WSClient::chat_update);
        // Sent after the spy is in place, so the update it causes cannot be missed.
        m_carol->client->removeChat(kTrio);
        QVERIFY(aliceUpdated.wait(kWait));
        // No waiting here on purpose: the connection to carol has to be closed while the update is
        // being handled, not at some later moment. bob's copy of the update may still be on its
        // way, so his list is waited for.
        QCOMPARE(m_alice->group()->companions(), QList<int> {2});
        QTRY_COMPARE_WITH_TIMEOUT(m_bob->group()->companions(), QList<int> {1}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_carol->group()->state(), int(ChatCallsDirector::Ended), kWait);
        QVERIFY(!m_carol->groupWindow()->isVisible());
        // The same update ends the call for the member who left and leaves it running for the two
        // who stay.
        QCOMPARE(m_alice->group()->state(), int(ChatCallsDirector::InCall));
        QVERIFY(m_alice->groupWindow()->isVisible());
        QObject *rows = m_alice->groupWindow()->rootObject()->findChild<QObject *>("participants");
        auto *model = rows->property("model").value<QAbstractItemModel *>();
        // A function and not a list, because the retrying check below calls it afresh each time
        // and so sees the status change.
        const auto states = [model] {
            QStringList found;
            for (int row = 0; row < model->rowCount(); ++row)
                found << model->data(model->index(row, 0), model->roleNames().key("name")).toString() + "="
                        + model->data(model->index(row, 0), model->roleNames().key("status")).toString();
            return found;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(states().contains(QStringLiteral("Карина=соединение завершено")),
                                  qPrintable(states().join(',')), kWait);
        const QString folder = qEnvironmentVariable("QUORVEL_GRAB_DIR");
        // Without the variable nothing is drawn or saved, and the test goes on with its last
        // checks. The pauses give the page time to redraw before a picture is taken.
        if (!folder.isEmpty()) {
            m_alice->groupWindow()->raise();
            QTest::qWait(200);
            QVERIFY(
                m_alice->groupWindow()->grab().save(folder + QStringLiteral("/group-call-member-left.png")));
            // The second picture shows the list of participants, so the page is switched to that
            // state first.
            m_alice->groupWindow()->rootObject()->setProperty("state", QStringLiteral("interlocutor_list"));
            QTest::qWait(500);
            QVERIFY(m_alice->groupWindow()->grab().save(
                folder + QStringLiteral("/group-call-member-left-list.png")));
        }
        // alice and bob talk on under the call's key.
        QCOMPARE(m_bob->group()->keyStorage()->key(), m_alice->group()->keyStorage()->key());
        // Here the order of the ids is fixed: bob, who joined, comes before alice, who was already
        // in the call.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().p2pState(kTrio, 2, 1), QStringLiteral("READY"), kWait);
    }

    // The group window's microphone key, and what the page says while muted.
    void groupCallMuteKey()
    {
        m_alice->group()->requestCallState(kTrio);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->groupWindow()->isVisible(), kWait);
        // carol is left ringing; two members in the call are enough for the microphone to be in
        // use.
        m_bob->groupWindow()->handleAcceptButtonClick();
        QTRY_COMPARE_WITH_TIMEOUT(m_bob->pageState(), QString(), kWait);
        // The key is tried only once the microphone is open, otherwise the switch to off could not
        // be told from a call that had not started recording.
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->calls->audioInput()->micEnabled(), kWait);
        Calls::ChatCallWidget *window = m_bob->groupWindow();
        QObject *notice = window->rootObject()->findChild<QObject *>(QStringLiteral("microphoneNotice"));
        QVERIFY(!notice->property("visible").toBool());
        // The shortcut needs an active window, as in the one-to-one test.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!m_bob->calls->audioInput()->micEnabled(), kWait);
        QVERIFY(!window->microphoneState());
        QCOMPARE(notice->property("text").toString(),
                 QStringLiteral("Микрофон выключен: участники вас не слышат."));
        QVERIFY(notice->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(
            Announcer::lastAnnouncement(window).contains(QStringLiteral("Микрофон выключен")), kWait);
        QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->calls->audioInput()->micEnabled(), kWait);
        QVERIFY(!notice->property("visible").toBool());
    }

    // Guards the microphone reopening when a companion joins after the user muted.
    void mutedMicrophoneStaysMuted()
    {
        m_alice->group()->requestCallState(kTrio);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->groupWindow()->isVisible(), kWait);
        m_bob->groupWindow()->handleAcceptButtonClick();
        QTRY_COMPARE_WITH_TIMEOUT(m_bob->pageState(), QString(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->calls->audioInput()->micEnabled(), kWait);
        m_bob->groupWindow()->handleMicButtonClick(); // mute
        // Checked at once, as the handler was called directly and no event has to arrive first.
        QVERIFY(!m_bob->calls->audioInput()->micEnabled());
        // carol joins after the mute, which makes bob's client set up a new connection while his
        // microphone is meant to be off.
        m_carol->groupWindow()->handleAcceptButtonClick();
        QTRY_COMPARE_WITH_TIMEOUT(m_bob->group()->companions(), (QList<int> {1, 3}), kWait);
        // Waits until the new pair is fully set up, with the later joiner first in the couple. The
        // short pause after it gives an unwanted reopening time to show, since a check made too
        // early would pass for the wrong reason.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().p2pState(kTrio, 3, 2), QStringLiteral("READY"), kWait);
        QTest::qWait(200);
        QVERIFY(!m_bob->calls->audioInput()->micEnabled());
        // The input, the window's own state and the icon are checked separately, so that the page
        // cannot show one thing while the microphone does another.
        QVERIFY(!m_bob->groupWindow()->microphoneState());
        QVERIFY(m_bob->groupWindow()
                    ->rootObject()
                    ->findChild<QObject *>("micIcon")
                    ->property("source")
                    .toString()
                    .endsWith(QLatin1String("mic_off.png")));
        m_bob->groupWindow()->handleMicButtonClick(); // and back on
        // The mute must also be reversible after the change of companions, and by the same
        // handler.
        QVERIFY(m_bob->calls->audioInput()->micEnabled());
    }
};

// Because the test class with its Q_OBJECT is defined in this source file, the moc output has to
// be included after it.
QUORVEL_TEST_MAIN(TestE2eCalls)
#include "tst_e2e_calls.moc"
