/*
 * Runs one call between two signed-in members through a local test server and proves by sound that
 * media flows both ways. The slots share a synthetic audio backend, the server and the two
 * members, all set up before the test. Each side is fed its own tone and must hear the other's,
 * and the text frames the server received are then searched for readable call negotiation.
 * Teardown releases the members before the server they signed in to.
 */
#include "AudioInput.h"
#include "CallCommands.h"
#include "CallRig.h"
#include "SyntheticAudioBackend.h"
#include "TestRunner.h"
#include "TestServer.h"

#include <QDeadlineTimer>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using CallRig::Ear;
using CallRig::Member;

namespace {

constexpr int kWait = QuorvelTest::kEventWait;

} // namespace

// The one-to-one call of tst_e2e_calls over the production engine, kept on
// 127.0.0.1 by the engine's test switch.
class TestE2ePionCall : public QObject
{
    Q_OBJECT

private:
    SyntheticAudioBackend m_devices;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<Member> m_alice;
    std::unique_ptr<Member> m_bob;

    bool signIn(Member &member) { return CallRig::signIn(member, m_server->address(), kWait); }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before either member exists, so it is already in place when a call starts.
        qputenv("QUORVEL_RTC_LOOPBACK_ONLY", "1");
        Calls::RsaKeyStorage::instance().setGenerator(&CallRig::testPair);
        m_devices.setDevices(AudioMode::Input, {"alice", "bob"});
        AudioBackend::install(&m_devices);
        QString error;
        m_server = TestServer::started(CallRig::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_alice = std::make_unique<Member>(QStringLiteral("alice"), 1);
        m_bob = std::make_unique<Member>(QStringLiteral("bob"), 2);
        QVERIFY(signIn(*m_alice));
        QVERIFY(signIn(*m_bob));
    }
    void cleanupTestCase()
    {
        m_bob.reset();
        m_alice.reset();
        // Runs pending deleteLater deletions now, while the server and the audio backend still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_server.reset();
        // The backend is a field of this object, so the installed pointer must not outlive it.
        AudioBackend::install(nullptr);
    }

    void oneToOneCallOverPion()
    {
        m_alice->direct()->createRequestCallInvite(m_bob->userId);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->window()->isVisible(), kWait);
        QTest::mouseClick(m_bob->button("accept"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_alice->label("callStatus"), QStringLiteral("Соединение установлено"),
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_bob->label("callStatus"), QStringLiteral("Соединение установлено"),
                                  kWait);

        Ear aliceEar;
        Ear bobEar;
        aliceEar.listen(m_alice->direct()->mediaSession(), this);
        bobEar.listen(m_bob->direct()->mediaSession(), this);
        bool heard = false;
        const QDeadlineTimer deadline(QuorvelTest::kEventWait);
        for (int frame = 0; !heard && !deadline.hasExpired(); ++frame) {
            // The offset grows by one frame's samples per pass (0, kFrameSamples, 2 *
            // kFrameSamples), so the pieces continue one tone.
            m_devices.feed(QStringLiteral("alice"), CallRig::tone(440, 1, frame * CallRig::kFrameSamples));
            m_devices.feed(QStringLiteral("bob"), CallRig::tone(1000, 1, frame * CallRig::kFrameSamples));
            QTest::qWait(10);
            // The frequencies are crossed: alice must hear bob's 1000 and bob alice's 440, so
            // hearing oneself does not pass.
            heard = CallRig::hears(aliceEar, 1000) && CallRig::hears(bobEar, 440);
        }
        QVERIFY(heard);
        for (const ReceivedFrame &frame : m_server->receivedFrames()) {
            // An SDP description begins with "v=0", and ICE candidate lines contain "candidate:".
            QVERIFY(!frame.text.contains(QLatin1String("v=0")));
            QVERIFY(!frame.text.contains(QLatin1String("candidate:")));
        }

        QTest::mouseClick(m_alice->button("reject"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_bob->window()->isVisible(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_alice->window()->isVisible(), kWait);
        QVERIFY(!m_alice->direct()->callInProgress());
        QVERIFY(!m_bob->direct()->callInProgress());
    }
};

QUORVEL_TEST_MAIN(TestE2ePionCall)
#include "tst_e2e_pioncall.moc"
