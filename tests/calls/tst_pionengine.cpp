// The pion engine driven through quorvel_rtc_engine.h alone, on 127.0.0.1.
#include "TestRunner.h"
#include "quorvel_rtc_engine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QtTest>

namespace {

// All that the engine reports, stored by connection key in order of arrival. The callbacks may run
// on a thread of the engine while the test reads, so every access to the hashes has to hold the
// mutex.
struct Record
{
    QMutex mutex;
    QHash<int, QList<QByteArray>> descriptions;
    QHash<int, QList<QByteArray>> candidates;
    QHash<int, QList<int>> states;
    QHash<int, QList<QByteArray>> audio;
    // Set when a candidate comes for a key that has no description yet, and not cleared
    // afterwards.
    QHash<int, bool> candidateBeforeDescription;
};

// Global because the callbacks are plain functions that get a key but no context pointer. It is
// not emptied between tests, so each connection in this program needs a key of its own.
Record g_record;

// Makes a deep copy, so the record does not depend on the engine's buffer once the callback has
// returned. Null data or a length of zero or less gives an empty array.
QByteArray bytes(const char *data, int32_t length)
{
    return data && length > 0 ? QByteArray(data, length) : QByteArray();
}

// Offers and answers both come through here; the key alone tells whose description it is.
void onDescription(int32_t key, char *data, int32_t length)
{
    QMutexLocker lock(&g_record.mutex);
    g_record.descriptions[key].append(bytes(data, length));
}

void onAudio(int32_t key, char *data, int32_t length)
{
    QMutexLocker lock(&g_record.mutex);
    // Drops the 28 bytes in front of the Opus payload, so the test can compare with the packets it
    // sent. A frame of 28 bytes or fewer is stored as an empty array, which would fail the later
    // comparison.
    g_record.audio[key].append(bytes(data, length).mid(28));
}

void onVideo(int32_t, char *, int32_t)
{
}

void onState(int32_t key, int32_t state)
{
    QMutexLocker lock(&g_record.mutex);
    g_record.states[key].append(state);
}

void onCandidate(int32_t key, char *data, int32_t length)
{
    QMutexLocker lock(&g_record.mutex);
    // Checked under the same lock that adds the candidate, so no description can slip in between.
    // value() is used because operator[] would insert an empty entry.
    if (g_record.descriptions.value(key).isEmpty())
        g_record.candidateBeforeDescription[key] = true;
    g_record.candidates[key].append(bytes(data, length));
}

void onLog(int32_t, char *, int32_t)
{
}

// Runs the reader under the record's mutex and returns its result by value, so the caller goes on
// with a snapshot. The mutex is not recursive: calling locked() inside a reader would deadlock.
// Callers must write out T, since it can't be deduced from a lambda.
template<class T> T locked(const std::function<T()> &read)
{
    QMutexLocker lock(&g_record.mutex);
    return read();
}

} // namespace

class TestPionEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("QUORVEL_RTC_LOOPBACK_ONLY", "1");
        // The order has to match the fields of QrtcCallbacks. All but onState share one signature,
        // so two swapped entries would still compile and only show up as data in the wrong list.
        // This is set before the first Offer so that no early report is missed.
        c_callbacks = QrtcCallbacks {&onDescription, &onAudio, &onVideo, &onState, &onCandidate, &onLog};
    }

    void twoConnectionsCarryOpusBothWays()
    {
        const QByteArray config = R"({"BundlePolicy": 3, "ICEServers": [], "SDPSemantics": 2})";
        // The result packs two 32-bit values: the upper half is zero on success and the lower half
        // is the handle. A result of 5 thus means no error and handle 5. Later calls take this
        // handle, while the callbacks report under the key passed here, 0.
        const int64_t offered = Offer(0, config.constData(), config.size());
        QCOMPARE(offered >> 32, int64_t(0));
        const int32_t offerer = int32_t(offered & 0xffffffff);
        // The description comes through a callback and not as a return value, so the test polls
        // the record for it.
        QTRY_VERIFY_WITH_TIMEOUT(locked<bool>([] { return !g_record.descriptions.value(0).isEmpty(); }),
                                 QuorvelTest::kEventWait);
        const QByteArray offer = locked<QByteArray>([] { return g_record.descriptions.value(0).first(); });
        const QJsonObject offerJson = QJsonDocument::fromJson(offer).object();
        QCOMPARE(offerJson.value("type").toString(), QStringLiteral("offer"));
        QVERIFY(offerJson.value("sdp").toString().contains(QStringLiteral("a=mid:0")));

        const int64_t answered
            = Answer(1, config.constData(), config.size(), offer.constData(), offer.size());
        QCOMPARE(answered >> 32, int64_t(0));
        const int32_t answerer = int32_t(answered & 0xffffffff);
        QTRY_VERIFY_WITH_TIMEOUT(locked<bool>([] { return !g_record.descriptions.value(1).isEmpty(); }),
                                 QuorvelTest::kEventWait);
        const QByteArray answer = locked<QByteArray>([] { return g_record.descriptions.value(1).first(); });
        // This completes the exchange: the answerer was created from the offer, and the offerer
        // now learns the answer.
        SetAnswerSDP(offerer, answer.constData(), answer.size());

        // Candidates both ways, as the signalling would carry them.
        QTRY_VERIFY_WITH_TIMEOUT(locked<bool>([] {
                                     return !g_record.candidates.value(0).isEmpty()
                                         && !g_record.candidates.value(1).isEmpty();
                                 }),
                                 QuorvelTest::kEventWait);
        // Candidates already handed on. The lists are read whole in each pass, so without this set
        // the same ones would be added again and again. The prefix "o" or "a" keeps the directions
        // apart if both sides report the same text.
        QSet<QByteArray> sent;
        QElapsedTimer clock;
        clock.start();
        // More candidates can arrive while the connection is being set up, so the lists are read
        // again every 50 ms. The loop ends early once both sides are connected. Running out of
        // time is not reported here but by the checks that follow.
        while (clock.elapsed() < QuorvelTest::kEventWait) {
            const QList<QByteArray> fromOfferer
                = locked<QList<QByteArray>>([] { return g_record.candidates.value(0); });
            const QList<QByteArray> fromAnswerer
                = locked<QList<QByteArray>>([] { return g_record.candidates.value(1); });
            for (const QByteArray &candidate : fromOfferer) {
                if (!sent.contains("o" + candidate)) {
                    sent.insert("o" + candidate);
                    AddIceCandidate(answerer, candidate.constData(), candidate.size());
                }
            }
            for (const QByteArray &candidate : fromAnswerer) {
                if (!sent.contains("a" + candidate)) {
                    sent.insert("a" + candidate);
                    AddIceCandidate(offerer, candidate.constData(), candidate.size());
                }
            }
            // State 3 is taken as connected. It may be anywhere in the list, so a later change of
            // state does not hide that the connection was made.
            if (locked<bool>([] {
                    return g_record.states.value(0).contains(3) && g_record.states.value(1).contains(3);
                }))
                break;
            QTest::qWait(50);
        }
        QVERIFY(locked<bool>([] { return g_record.states.value(0).contains(3); }));
        QVERIFY(locked<bool>([] { return g_record.states.value(1).contains(3); }));
        QVERIFY(!locked<bool>([] { return g_record.candidateBeforeDescription.value(0); }));
        for (const QByteArray &candidate :
             locked<QList<QByteArray>>([] { return g_record.candidates.value(0); }))
            QVERIFY2(candidate.contains("127.0.0.1"), candidate.constData());
        // No state is reported twice in a row.
        for (int key : {0, 1}) {
            // A copy of the list, so the lock is not held during the comparison. With fewer than
            // two states there is nothing to compare.
            const QList<int> states = locked<QList<int>>([key] { return g_record.states.value(key); });
            for (int i = 1; i < states.size(); ++i)
                QVERIFY(states[i] != states[i - 1]);
        }

        // Opus packets, sent as they come from the encoder, arrive intact.
        QList<QByteArray> packets;
        // Lengths run from 60 to 79 bytes and the fill letters from a to t, so no two packets are
        // alike and a shortened or altered one matches none of them.
        for (int i = 0; i < 20; ++i)
            packets.append(QByteArray(60 + i, char('a' + i % 26)));
        // 960 samples at 48 kHz last 20 ms, so waiting 20 ms after each pair sends at the pace of
        // live audio.
        for (int i = 0; i < 20; ++i) {
            SendAudioPacket(offerer, packets[i].constData(), packets[i].size(), 960);
            SendAudioPacket(answerer, packets[i].constData(), packets[i].size(), 960);
            QTest::qWait(20);
        }
        // 15 of 20 is enough, which leaves room for up to five lost packets on each side. The loop
        // below then checks content only, not order or gaps.
        QTRY_VERIFY_WITH_TIMEOUT(locked<bool>([] { return g_record.audio.value(1).size() >= 15; }),
                                 QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(locked<bool>([] { return g_record.audio.value(0).size() >= 15; }),
                                 QuorvelTest::kEventWait);
        for (int key : {0, 1}) {
            for (const QByteArray &packet :
                 locked<QList<QByteArray>>([key] { return g_record.audio.value(key); }))
                QVERIFY(packets.contains(packet));
        }

        DeleteConnection(offerer);
        DeleteConnection(answerer);
        // Counted after both deletes have returned, so a state reported during the delete itself
        // is allowed. Only one that comes in the next 300 ms fails the test.
        const int before = locked<int>([] { return g_record.states.value(0).size(); });
        QTest::qWait(300);
        QCOMPARE(locked<int>([] { return g_record.states.value(0).size(); }), before); // nothing after delete
        DeleteConnection(-1); // unknown: nothing
        SetAnswerSDP(-1, "x", 1);
    }

    // The contract lets the client hand a remote candidate on as JSON or as
    // the bare candidate line; with only lines, both ways, the pair connects.
    void candidateFormsConnect_data()
    {
        QTest::addColumn<int>("firstKey");
        QTest::addColumn<QString>("form");
        // Each row uses its first key and the one after it, here 10 and 11. The record still holds
        // the rows before, so a key used twice would satisfy the waits at once with an old
        // description.
        QTest::newRow("JSON") << 10 << "json";
        QTest::newRow("candidate line") << 20 << "line";
        QTest::newRow("SDP attribute line") << 30 << "attribute";
    }
    void candidateFormsConnect()
    {
        QFETCH(int, firstKey);
        QFETCH(QString, form);
        const int offerKey = firstKey;
        const int answerKey = firstKey + 1;
        // Turns the engine's JSON into the form of the row. A candidate member "candidate:1 1 udp"
        // stays as it is for "line" and becomes "a=candidate:1 1 udp" plus CR LF for "attribute".
        // The JSON row passes the text on untouched.
        const auto asSent = [form](const QByteArray &json) -> QByteArray {
            const QByteArray line
                = QJsonDocument::fromJson(json).object().value("candidate").toString().toUtf8();
            if (form == QLatin1String("line"))
                return line;
            if (form == QLatin1String("attribute"))
                return "a=" + line + "\r\n";
            return json;
        };
        const QByteArray config = R"({"BundlePolicy": 3, "ICEServers": [], "SDPSemantics": 2})";
        const int64_t offered = Offer(offerKey, config.constData(), config.size());
        QCOMPARE(offered >> 32, int64_t(0));
        const int32_t offerer = int32_t(offered & 0xffffffff);
        QTRY_VERIFY_WITH_TIMEOUT(
            locked<bool>([offerKey] { return !g_record.descriptions.value(offerKey).isEmpty(); }), QuorvelTest::kEventWait);
        const QByteArray offer
            = locked<QByteArray>([offerKey] { return g_record.descriptions.value(offerKey).first(); });
        const int64_t answered
            = Answer(answerKey, config.constData(), config.size(), offer.constData(), offer.size());
        QCOMPARE(answered >> 32, int64_t(0));
        const int32_t answerer = int32_t(answered & 0xffffffff);
        QTRY_VERIFY_WITH_TIMEOUT(
            locked<bool>([answerKey] { return !g_record.descriptions.value(answerKey).isEmpty(); }), QuorvelTest::kEventWait);
        const QByteArray answer
            = locked<QByteArray>([answerKey] { return g_record.descriptions.value(answerKey).first(); });
        SetAnswerSDP(offerer, answer.constData(), answer.size());

        // Every candidate, as it comes, to the other side in the row's form,
        // until both sides are connected.
        const auto connected = [offerKey, answerKey] {
            return locked<bool>([offerKey, answerKey] {
                return g_record.states.value(offerKey).contains(3)
                    && g_record.states.value(answerKey).contains(3);
            });
        };
        QSet<QByteArray> sent;
        // Hands on what is new since the last call and returns whether both sides are connected.
        // It can be called any number of times, because sent filters out what went before.
        const auto forward = [&] {
            // Keys select whose candidates to read, handles select the connection to give them to.
            // Each pair therefore joins one side's key with the other side's handle.
            for (const auto &[from, to] : {std::pair {offerKey, answerer}, std::pair {answerKey, offerer}}) {
                // The capture is written as from = from because C++17 does not let a lambda
                // capture a structured binding directly.
                const QList<QByteArray> candidates
                    = locked<QList<QByteArray>>([from = from] { return g_record.candidates.value(from); });
                for (const QByteArray &candidate : candidates) {
                    const QByteArray tag = QByteArray::number(from) + candidate;
                    if (sent.contains(tag))
                        continue;
                    sent.insert(tag);
                    const QByteArray text = asSent(candidate);
                    AddIceCandidate(to, text.constData(), text.size());
                }
            }
            return connected();
        };
        // The macro evaluates its expression anew at each poll, so this one line both forwards
        // late candidates and tests for the connection.
        QTRY_VERIFY_WITH_TIMEOUT(forward(), QuorvelTest::kEventWait);
        DeleteConnection(offerer);
        DeleteConnection(answerer);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestPionEngine)
#include "tst_pionengine.moc"
