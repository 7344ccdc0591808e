/*
 * Runs whole call sessions over a loopback engine and synthetic audio devices. PCM fed to a named
 * microphone passes through AudioInput and WebRTC to the peer's decoder, and from there to the
 * preferred output. Signalling goes from one session's callSDP signal to the other's
 * handlePeerMessage, either directly through link() or held back by a test that needs a certain
 * order. The engine's call log, the devices and the settings are shared between tests, so init()
 * resets the engine and cleanup() demands that no connection is left.
 */
#include "AudioBackend.h"
#include "AudioInput.h"
#include "LoopbackEngine.h"
#include "OpusDecoderFacade.h"
#include "PionFacade.h"
#include "Settings.h"
#include "SyntheticAudioBackend.h"
#include "TestRunner.h"
#include "WebRTC.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <cmath>
#include <memory>

using Calls::WebRTC;

namespace {

// One 20 ms frame at 48 kHz: 960 samples × 2 channels × 2 bytes = 3840.
constexpr int kFrameBytes = 3840;

// Makes interleaved 16-bit stereo with the same sine in both channels. The offset shifts the time
// base, so a tone fed in pieces continues without a jump in phase: a second piece of two frames
// starts at sample 1920.
QByteArray tone(double frequency, int frames, int offsetSamples = 0)
{
    const int samples = frames * 960;
    QByteArray pcm(samples * 4, '\0');
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < samples; ++i) {
        const double t = double(i + offsetSamples) / 48000.0;
        out[2 * i] = out[2 * i + 1] = qint16(10000 * std::sin(2 * M_PI * frequency * t));
    }
    return pcm;
}

// The frequency of the left channel, from its rising zero crossings.
double frequencyOf(const QByteArray &pcm)
{
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const int count = pcm.size() / 4;
    int rising = 0;
    for (int i = 1; i < count; ++i) {
        if (samples[2 * (i - 1)] < 0 && samples[2 * i] >= 0)
            ++rising;
    }
    // Crossings per sample times the sample rate gives hertz: 352 crossings in 38400 samples (0.8
    // s) give 440. One crossing more or less shifts that by only 1.25 Hz. Empty input gives 0 and
    // avoids a division by zero.
    return count ? rising * 48000.0 / count : 0;
}

struct Message
{
    QString from;
    QString type;
};

// One side of a call: its own microphone and session.
struct Side
{
    // Members are built in the order of their declaration, so ice and microphone exist before
    // session takes their addresses, and they are destroyed after it. The lambda below captures
    // this, so a Side has to stay where it was built.
    Side(const QString &name, AudioBackend *devices)
        : microphone(nullptr, devices)
        , session(&microphone, &ice)
        , name(name)
    {
        // The side's name doubles as its device name, so audio fed to "alice-mic" reaches only
        // alice.
        microphone.setAudioInput(name);
        QObject::connect(session.decoder(), &OpusDecoderFacade::decoded, &session,
                         [this](const QByteArray &pcm) { heard += pcm; });
    }

    QJsonObject ice {{"iceServers", QJsonArray()}};
    AudioInput microphone;
    WebRTC session;
    QString name;
    QByteArray heard;
};

} // namespace

class TestMediaSession : public QObject
{
    Q_OBJECT

private:
    SyntheticAudioBackend m_devices;
    // Messages of both sides in one list, so that their order across the call can be checked.
    QList<Message> m_log;

    // Carries every message of one side to the other, as the signalling would.
    void link(Side &from, Side &to)
    {
        connect(&from.session, &WebRTC::callSDP, &to.session,
                [this, &from, &to](const QString &inviteId, const QString &data, const QString &type) {
                    // Logged before delivery, because the peer may answer from within
                    // handlePeerMessage. The other way round, the answer would stand before its
                    // offer.
                    m_log.append(Message {from.name, type});
                    to.session.handlePeerMessage(inviteId, data);
                });
    }

    // Gives the position of the first match, or -1 if that side has sent no such message.
    int indexOf(const QString &from, const QString &type) const
    {
        for (int i = 0; i < m_log.size(); ++i) {
            if (m_log[i].from == from && m_log[i].type == type)
                return i;
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_devices.setDevices(AudioMode::Input, {"alice-mic", "bob-mic"});
        m_devices.setDevices(AudioMode::Output, {"speaker", "headphones"});
        AudioBackend::install(&m_devices);
        QuorvelSettings::Settings::getInstance()->setPreferredAudioOutput(QStringLiteral("speaker"));
    }
    void cleanupTestCase() { AudioBackend::install(nullptr); }
    void init()
    {
        LoopbackEngine::reset();
        m_log.clear();
    }
    void cleanup()
    {
        // The engine must finish its work and objects given to deleteLater must really go before
        // the count. Otherwise connections that are still being closed would be counted as live.
        LoopbackEngine::waitIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(LoopbackEngine::liveConnections(), 0);
    }

    // Alice may send her candidates only after she has applied Bob's answer. Her messages reach
    // Bob directly, but his are only collected, which holds her in the state before the answer for
    // as long as the test needs.
    void candidatesWaitForTheRemoteDescription()
    {
        Side alice(QStringLiteral("alice-mic"), &m_devices);
        Side bob(QStringLiteral("bob-mic"), &m_devices);
        QSignalSpy established(&alice.session, &WebRTC::connectionEstablished);
        QSignalSpy states(&alice.session, &WebRTC::stateChanged);
        // Bob's answer is held back until alice's candidates have been made.
        connect(&bob.session, &WebRTC::callSDP, this,
                [this](const QString &, const QString &, const QString &type) {
                    m_log.append(Message {QStringLiteral("bob"), type});
                });
        QStringList held;
        QList<QPair<QString, QString>> bobMessages;
        connect(&bob.session, &WebRTC::callSDP, this,
                [&bobMessages](const QString &, const QString &data, const QString &type) {
                    bobMessages.append({data, type});
                });
        connect(&alice.session, &WebRTC::callSDP, this,
                [this, &bob](const QString &inviteId, const QString &data, const QString &type) {
                    m_log.append(Message {QStringLiteral("alice"), type});
                    bob.session.handlePeerMessage(inviteId, data);
                });
        alice.session.callUser(QStringLiteral("invite-1"));
        QTRY_VERIFY(!bobMessages.isEmpty() && bobMessages.first().second == QLatin1String("answer"));
        // Lets the engine finish making candidates and the session receive its events. Without
        // this, the next check could pass merely because no candidate had been made yet.
        LoopbackEngine::waitIdle();
        QCoreApplication::processEvents();
        // Alice's candidates exist but have not left: no answer yet.
        QCOMPARE(indexOf(QStringLiteral("alice"), QStringLiteral("candidate")), -1);
        QCOMPARE(indexOf(QStringLiteral("alice"), QStringLiteral("offer")), 0);
        // Bob had the offer before his candidates were made: they follow his answer.
        QCOMPARE(bobMessages.size(), 3);
        QCOMPARE(bobMessages[1].second, QStringLiteral("candidate"));

        // Bob's messages are already in the log, so whatever is added from here on comes from
        // replaying them to alice.
        const int before = m_log.size();
        for (const auto &message : bobMessages)
            alice.session.handlePeerMessage(QStringLiteral("invite-1"), message.first);
        // Both of alice's queued candidates leave right after the answer was applied.
        QCOMPARE(m_log.size(), before + 2);
        QCOMPARE(m_log[before].type, QStringLiteral("candidate"));
        QTRY_COMPARE(established.count(), 1);
        QCOMPARE(states.last().first().toInt(), 3);
        QVERIFY(alice.microphone.micEnabled()); // state 3 starts capture
    }

    void peerTextThatIsNotJsonIsACandidate()
    {
        Side alice(QStringLiteral("alice-mic"), &m_devices);
        // Text that doesn't parse as JSON must reach the engine unchanged.
        alice.session.handlePeerMessage(QStringLiteral("7"), QStringLiteral("candidate:raw text"));
        // This one does parse, but it has no candidate field to take out, so the whole text is
        // passed on.
        alice.session.handlePeerMessage(QStringLiteral("7"), QStringLiteral(R"({"type": "candidate"})"));
        QList<QByteArray> added;
        for (const LoopbackEngine::Call &call : LoopbackEngine::calls()) {
            if (call.function == "AddIceCandidate")
                added.append(call.text);
        }
        QCOMPARE(added, (QList<QByteArray> {"candidate:raw text", R"({"type": "candidate"})"}));
    }

    void twoSessionsCarryATone()
    {
        Side alice(QStringLiteral("alice-mic"), &m_devices);
        Side bob(QStringLiteral("bob-mic"), &m_devices);
        link(alice, bob);
        link(bob, alice);
        QSignalSpy aliceUp(&alice.session, &WebRTC::connectionEstablished);
        QSignalSpy bobUp(&bob.session, &WebRTC::connectionEstablished);
        alice.session.callUser(QStringLiteral("invite-2"));
        QTRY_COMPARE(aliceUp.count(), 1);
        QTRY_COMPARE(bobUp.count(), 1);
        QVERIFY(alice.microphone.micEnabled());
        QVERIFY(bob.microphone.micEnabled());

        for (int i = 0; i < 25; ++i) {
            // Each round feeds two frames of 960 samples, so the offset grows by 1920 and the tone
            // stays continuous over all 25 rounds.
            m_devices.feed(QStringLiteral("alice-mic"), tone(440, 2, i * 1920));
            m_devices.feed(QStringLiteral("bob-mic"), tone(1000, 2, i * 1920));
        }
        // 25 rounds of two frames make 50 frames, or 192000 bytes. The exact size shows that no
        // frame was lost or doubled.
        QTRY_COMPARE_WITH_TIMEOUT(bob.heard.size(), 50 * kFrameBytes, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(alice.heard.size(), 50 * kFrameBytes, QuorvelTest::kEventWait);
        // Past the codec's start-up the sent pitch comes through.
        const double bobHears = frequencyOf(bob.heard.mid(10 * kFrameBytes));
        // Dropping 10 frames leaves 40, or 0.8 s, to measure. The two sides send different
        // pitches, so a side that heard its own microphone would fail.
        const double aliceHears = frequencyOf(alice.heard.mid(10 * kFrameBytes));
        QVERIFY2(qAbs(bobHears - 440) < 20, qPrintable(QString::number(bobHears)));
        QVERIFY2(qAbs(aliceHears - 1000) < 30, qPrintable(QString::number(aliceHears)));
        // And reaches the speaker.
        QTRY_VERIFY_WITH_TIMEOUT(m_devices.played(QStringLiteral("speaker")).size() > 0,
                                 QuorvelTest::kEventWait);

        // A new preferred output replaces the playback object; later audio goes there.
        QuorvelSettings::Settings::getInstance()->setPreferredAudioOutput(QStringLiteral("headphones"));
        // The phase starts again from zero, which does no harm because only the arrival of audio
        // is checked here.
        for (int i = 0; i < 5; ++i)
            m_devices.feed(QStringLiteral("alice-mic"), tone(440, 2, i * 1920));
        QTRY_VERIFY_WITH_TIMEOUT(m_devices.played(QStringLiteral("headphones")).size() > 0,
                                 QuorvelTest::kEventWait);
        // The settings object is shared by the whole process, so the choice made in initTestCase
        // is restored for later tests.
        QuorvelSettings::Settings::getInstance()->setPreferredAudioOutput(QStringLiteral("speaker"));
        alice.microphone.finishCall();
        bob.microphone.finishCall();
    }

    // An engine reporting "connected" twice must not make every frame leave twice.
    void repeatedConnectedStateEncodesOnce()
    {
        LoopbackEngine::setRepeatConnectedState(true);
        Side alice(QStringLiteral("alice-mic"), &m_devices);
        Side bob(QStringLiteral("bob-mic"), &m_devices);
        link(alice, bob);
        link(bob, alice);
        QSignalSpy aliceUp(&alice.session, &WebRTC::connectionEstablished);
        alice.session.callUser(QStringLiteral("invite-3"));
        // Both reports must have been handled before audio is fed, or a second hookup to the
        // microphone might not exist yet and the test would prove nothing.
        QTRY_COMPARE(aliceUp.count(), 2);
        const int handle = alice.session.facade()->handle();
        m_devices.feed(QStringLiteral("alice-mic"), tone(440, 1));
        int sent = 0;
        for (const LoopbackEngine::Call &call : LoopbackEngine::calls()) {
            // Both sessions write to the same call log, so the handle picks out the packets alice
            // sent.
            if (call.function == "SendAudioPacket" && call.handle == handle)
                ++sent;
        }
        // One frame went in. If the second report had hooked up the encoder again, there would be
        // two packets.
        QCOMPARE(sent, 1);
        alice.microphone.finishCall();
        bob.microphone.finishCall();
    }

    void mutedMicrophoneStaysOffWhenConnected()
    {
        Side alice(QStringLiteral("alice-mic"), &m_devices);
        Side bob(QStringLiteral("bob-mic"), &m_devices);
        link(alice, bob);
        link(bob, alice);
        // Has to come before callUser, so that the mute is already in place when the connected
        // state would start capture.
        alice.microphone.stop(); // the user muted while the call was being set up
        QSignalSpy aliceUp(&alice.session, &WebRTC::connectionEstablished);
        alice.session.callUser(QStringLiteral("invite-4"));
        QTRY_COMPARE(aliceUp.count(), 1);
        // The same state switches the microphone on in candidatesWaitForTheRemoteDescription. Here
        // the user's earlier stop must win.
        QVERIFY(!alice.microphone.micEnabled());
        bob.microphone.finishCall();
        alice.microphone.finishCall();
    }
};

QUORVEL_TEST_MAIN(TestMediaSession)
#include "tst_mediasession.moc"
