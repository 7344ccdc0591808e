/*
 * Tests PionFacade on top of LoopbackEngine, which records the calls it gets and can be told to
 * fail. In one direction a test calls the facade and reads the recorded calls; in the other it
 * calls the facade's static callbacks with a key, as an engine would, and watches the signals. The
 * last test runs a whole offer and answer between two facades, with the callbacks coming from the
 * engine's own thread. The engine's state is shared by all tests, so it is reset before each one
 * and must have no live connection after it.
 */
#include "LoopbackEngine.h"
#include "PionFacade.h"
#include "TestRunner.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

namespace {

// The recorded calls to one engine function, oldest first. Callers that use first() rely on at
// least one such call having been made.
QList<LoopbackEngine::Call> callsOf(const QByteArray &function)
{
    QList<LoopbackEngine::Call> found;
    for (const LoopbackEngine::Call &call : LoopbackEngine::calls()) {
        if (call.function == function)
            found.append(call);
    }
    return found;
}

} // namespace

class TestPionFacade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each data row as well, so recorded calls do not
    // carry over from row to row.
    void init() { LoopbackEngine::reset(); }
    // Runs after the test function has returned, when its local facades are already destroyed. A
    // connection still counted here was therefore not deleted by its facade.
    void cleanup()
    {
        LoopbackEngine::waitIdle();
        QCOMPARE(LoopbackEngine::liveConnections(), 0);
    }

    void keysAreTheSmallestFree()
    {
        QJsonObject ice;
        auto a = std::make_unique<PionFacade>(&ice, 2);
        auto b = std::make_unique<PionFacade>(&ice, 2);
        auto c = std::make_unique<PionFacade>(&ice, 2);
        QCOMPARE(a->key(), 0);
        QCOMPARE(b->key(), 1);
        QCOMPARE(c->key(), 2);
        // Destroying b gives key 1 back while 0 and 2 stay taken, so d gets 1 and not 3.
        b.reset();
        PionFacade d(&ice, 2);
        QCOMPARE(d.key(), 1);
        // -1 stands for no connection; a handle comes only with offer() or answer().
        QCOMPARE(d.handle(), -1);
    }

    void configuration_data()
    {
        QTest::addColumn<QJsonObject>("ice");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QJsonValue>("servers");
        const QJsonArray list {QJsonObject {{"urls", QJsonArray {"stun:127.0.0.1:3478"}}}};
        QTest::newRow("a list") << QJsonObject {{"iceServers", list}}
                                << QStringList {"BundlePolicy", "ICEServers", "SDPSemantics"}
                                << QJsonValue(list);
        QTest::newRow("an empty list")
            << QJsonObject {{"iceServers", QJsonArray()}}
            << QStringList {"BundlePolicy", "ICEServers", "SDPSemantics"} << QJsonValue(QJsonArray());
        // A missing list differs from an empty one: the ICEServers member is left out altogether.
        // value() returns Undefined for a missing member, which is what this row compares with.
        QTest::newRow("no list") << QJsonObject {} << QStringList {"BundlePolicy", "SDPSemantics"}
                                 << QJsonValue(QJsonValue::Undefined);
    }
    void configuration()
    {
        QFETCH(QJsonObject, ice);
        QFETCH(QStringList, keys);
        QFETCH(QJsonValue, servers);
        PionFacade facade(&ice, 2);
        facade.offer();
        QVERIFY(facade.handle() > 0);
        const QList<LoopbackEngine::Call> offers = callsOf("Offer");
        QCOMPARE(offers.size(), 1);
        QCOMPARE(offers.first().key, facade.key());
        QVERIFY(offers.first().text.contains("\n    \"BundlePolicy\": 3")); // indented
        const QJsonObject sent = QJsonDocument::fromJson(offers.first().text).object();
        // QJsonObject returns its keys sorted, so the rows have to list them in alphabetical
        // order.
        QCOMPARE(sent.keys(), keys);
        QCOMPARE(sent.value("BundlePolicy"), QJsonValue(3));
        QCOMPARE(sent.value("SDPSemantics"), QJsonValue(2));
        QCOMPARE(sent.value("ICEServers"), servers);
    }

    void failedOfferKeepsNoHandle()
    {
        QJsonObject ice;
        // Makes just the next connection fail, the one that offer() asks for below.
        LoopbackEngine::failNextConnections(1);
        {
            PionFacade facade(&ice, 1);
            // Has to be registered before the call that logs it. The test also fails if the
            // message does not come.
            QTest::ignoreMessage(QtCriticalMsg, "offer failed");
            facade.offer();
            QCOMPARE(facade.handle(), -1);
            // Later calls pass -1, which the engine ignores.
            facade.setAnswer(QStringLiteral("{}"));
            facade.addIceCandidate(QStringLiteral("{}"));
            facade.sendAudio(QByteArray("opus"));
        }
        // The inner block has ended, so the facade's destructor has run by now. Without a handle
        // it must not have asked the engine to delete anything.
        QCOMPARE(callsOf("DeleteConnection").size(), 0);
        QCOMPARE(callsOf("SetAnswerSDP").first().handle, -1);
        QCOMPARE(callsOf("SendAudioPacket").first().handle, -1);
        QCOMPARE(callsOf("SendAudioPacket").first().key, 960); // the sample count
    }

    void candidateRewrite_data()
    {
        QTest::addColumn<QByteArray>("engineText");
        QTest::addColumn<QString>("expected");
        // The signal's text is compared character by character, so the expected text is built with
        // the same indented writer. The order of members here does not matter, since QJsonObject
        // sorts them.
        QTest::newRow("mid and index replaced")
            << QByteArray(R"({"candidate": "x", "sdpMid": "audio", "sdpMLineIndex": 1})")
            << QString::fromUtf8(
                   QJsonDocument(QJsonObject {{"candidate", "x"}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}})
                       .toJson(QJsonDocument::Indented));
        QTest::newRow("other members kept")
            << QByteArray(R"({"candidate": "y", "usernameFragment": "u"})")
            << QString::fromUtf8(QJsonDocument(QJsonObject {{"candidate", "y"},
                                                            {"sdpMid", "0"},
                                                            {"sdpMLineIndex", 0},
                                                            {"usernameFragment", "u"}})
                                     .toJson(QJsonDocument::Indented));
        QTest::newRow("not JSON: raw text")
            << QByteArray("candidate:1 1 udp") << QStringLiteral("candidate:1 1 udp");
        // The length is given because the constructor would otherwise stop at the zero byte itself
        // and the row would test nothing.
        QTest::newRow("raw text ends at a zero byte") << QByteArray("abc\0def", 7) << QStringLiteral("abc");
    }
    void candidateRewrite()
    {
        QFETCH(QByteArray, engineText);
        QFETCH(QString, expected);
        QJsonObject ice;
        PionFacade facade(&ice, 2);
        QSignalSpy candidates(&facade, &PionFacade::iceCandidate);
        // Called directly from the test's thread, with the key as the only link to the facade. The
        // signal is expected by the time the call returns.
        PionFacade::OnIceCandidate(facade.key(), engineText.data(), engineText.size());
        QCOMPARE(candidates.count(), 1);
        QCOMPARE(candidates.first().first().toString(), expected);
    }

    void audioHeaderIsStripped_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("packet");
        // A frame that is too short still gives one signal, with an empty packet, and is not
        // dropped silently.
        QTest::newRow("shorter than the header") << 10 << QByteArray();
        QTest::newRow("only the header") << 28 << QByteArray();
        QTest::newRow("header and packet") << 33 << QByteArray("OPUS!");
    }
    void audioHeaderIsStripped()
    {
        QFETCH(int, length);
        QFETCH(QByteArray, packet);
        QJsonObject ice;
        PionFacade facade(&ice, 2);
        QSignalSpy audio(&facade, &PionFacade::audioReceived);
        QByteArray frame = QByteArray(28, 'h') + "OPUS!";
        // Cuts the 33 bytes (28 of header and 5 of payload) to the row's length: 10 ends inside
        // the header, 28 leaves no payload, 33 keeps all of it.
        frame.truncate(length);
        PionFacade::OnAudioStream(facade.key(), frame.data(), frame.size());
        QCOMPARE(audio.count(), 1);
        QCOMPARE(audio.first().first().toByteArray(), packet);
    }

    void unknownKeysAreIgnored()
    {
        QJsonObject ice;
        PionFacade facade(&ice, 2);
        QSignalSpy states(&facade, &PionFacade::stateChanged);
        QByteArray text("{}");
        // One facade is alive and it holds the smallest free key, so key + 7 belongs to nobody.
        // For the three calls below, the test asks only that they return normally.
        PionFacade::OnConnectionStateChanged(facade.key() + 7, 3);
        PionFacade::OnIceCandidate(-1, text.data(), text.size());
        PionFacade::OnAnswerSpd(4242, text.data(), text.size());
        PionFacade::OnAudioStream(4242, text.data(), text.size());
        QCOMPARE(states.count(), 0);
    }

    // Engine callbacks come from the engine's thread; receivers see them on theirs.
    void signalsArriveOnTheGuiThread()
    {
        QJsonObject ice {{"iceServers", QJsonArray()}};
        PionFacade offerer(&ice, 2);
        PionFacade answerer(&ice, 2);
        QList<QThread *> threads;
        QString offer;
        QStringList candidates;
        // Passing this as context makes Qt run the lambda in the thread of the test object.
        // Without it the lambda would run in whichever thread emits the signal, and the shared
        // locals would need a lock.
        connect(&offerer, &PionFacade::answerReply, this, [&](const QString &text) {
            threads.append(QThread::currentThread());
            offer = text;
        });
        connect(&offerer, &PionFacade::iceCandidate, this, [&](const QString &text) {
            threads.append(QThread::currentThread());
            candidates.append(text);
        });
        offerer.offer();
        // Waiting for both candidates also covers the offer, which is read right after this and so
        // must have arrived before them.
        QTRY_COMPARE(candidates.size(), 2);
        QCOMPARE(QJsonDocument::fromJson(offer.toUtf8()).object().value("type").toString(),
                 QStringLiteral("offer"));
        for (QThread *thread : threads)
            QCOMPARE(thread, QCoreApplication::instance()->thread());
        const QJsonObject candidate = QJsonDocument::fromJson(candidates.first().toUtf8()).object();
        QCOMPARE(candidate.value("sdpMid").toString(), QStringLiteral("0"));

        // Both spies are set up before the answer is made, so no state change is missed.
        QSignalSpy offererStates(&offerer, &PionFacade::stateChanged);
        QSignalSpy answererStates(&answerer, &PionFacade::stateChanged);
        QString answer;
        connect(&answerer, &PionFacade::answerReply, this, [&](const QString &text) { answer = text; });
        answerer.answer(offer);
        answerer.addIceCandidate(candidates.first());
        QTRY_VERIFY(!answer.isEmpty());
        offerer.setAnswer(answer);
        offerer.addIceCandidate(candidates.last());
        // last() must not be called on an empty list, hence the isEmpty() test in front. Unlike a
        // search through the list, this asks that the newest state is 3.
        QTRY_VERIFY(!offererStates.isEmpty() && offererStates.last().first().toInt() == 3);
        QTRY_VERIFY(!answererStates.isEmpty() && answererStates.last().first().toInt() == 3);

        // Media is lossy like the network it models: the first packet may go
        // before the receiving side is wired, so send until one arrives.
        QSignalSpy audio(&answerer, &PionFacade::audioReceived);
        const QDeadlineTimer deadline(QuorvelTest::kEventWait);
        // Each round sends one packet and waits up to 100 ms; wait() returns early when the signal
        // comes. The deadline keeps the loop from running forever if nothing arrives.
        while (audio.isEmpty() && !deadline.hasExpired()) {
            offerer.sendAudio(QByteArray("packet"));
            audio.wait(100);
        }
        QVERIFY(!audio.isEmpty());
        QCOMPARE(audio.first().first().toByteArray(), QByteArray("packet"));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestPionFacade)
#include "tst_pionfacade.moc"
