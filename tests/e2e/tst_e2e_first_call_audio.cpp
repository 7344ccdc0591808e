// The first call of a process whose audio module has not been loaded yet:
// nothing loads it on the window's thread. The module is loaded on a worker
// (here by a loader the test holds); the call rings, is accepted and
// connects meanwhile, and the microphone starts once the module is there.

#include "AudioInput.h"
#include "AudioModule.h"
#include "AudioSystem.h"
#include "CallRig.h"
#include "ListeningPlayer.h"
#include "SyntheticAudioBackend.h"
#include "TestRunner.h"
#include "TestServer.h"

#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <memory>

using CallRig::Member;
using TestSupport::TestServer;

namespace FirstCallAudio {

constexpr int kWait = QuorvelTest::kEventWait;

// What the players of the module played, in order (GUI thread only).
QStringList g_played;

class HeldSystem : public AudioSystem
{
public:
    AudioBackend *backend() override { return &devices; }
    SoundPlayer *createSoundPlayer(int, QObject *parent) override
    {
        return new TestSupport::ListeningPlayer(&g_played, parent);
    }

    SyntheticAudioBackend devices;
};

} // namespace FirstCallAudio

class TestFirstCallAudio : public QObject
{
    Q_OBJECT

private:
    FirstCallAudio::HeldSystem m_system;
    QSemaphore m_release;
    QAtomicInt m_loads;
    QAtomicInt m_loadedOnGuiThread;

private Q_SLOTS:
    void initTestCase()
    {
        Calls::RsaKeyStorage::instance().setGenerator(&CallRig::testPair);
        m_system.devices.setDevices(AudioMode::Input, {"alice", "bob"});
        QThread *const guiThread = QThread::currentThread();
        AudioModule::setLoaderForTests([this, guiThread]() -> AudioSystem * {
            m_loads.fetchAndAddOrdered(1);
            if (QThread::currentThread() == guiThread)
                m_loadedOnGuiThread.storeRelease(1);
            // Held until the test lets it go (never for ever on the GUI thread).
            m_release.tryAcquire(1, FirstCallAudio::kWait);
            return &m_system;
        });
    }

    void firstCallConnectsWhileTheAudioModuleLoads()
    {
        QString error;
        std::unique_ptr<TestServer> server = TestServer::started(CallRig::fixture(), &error);
        QVERIFY2(server, qPrintable(error));
        Member alice(QStringLiteral("alice"), 1, true);
        Member bob(QStringLiteral("bob"), 2, true);
        QVERIFY(CallRig::signIn(alice, server->address(), FirstCallAudio::kWait));
        QVERIFY(CallRig::signIn(bob, server->address(), FirstCallAudio::kWait));
        // As the main window does after sign-in.
        alice.calls->loadAhead();
        bob.calls->loadAhead();
        QVERIFY(!AudioModule::isSettled());

        QSignalSpy aliceTalks(alice.calls->audioInput(), &AudioInput::captureStarted);
        QSignalSpy bobTalks(bob.calls->audioInput(), &AudioInput::captureStarted);
        alice.direct()->createRequestCallInvite(2);
        // The window rings at once; its sound waits for the module.
        QTRY_VERIFY_WITH_TIMEOUT(bob.window()->isVisible(), FirstCallAudio::kWait);
        QVERIFY(alice.window()->isVisible());
        QVERIFY(!AudioModule::isSettled());
        QTest::mouseClick(bob.button("accept"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bob.label("callStatus"), QStringLiteral("Соединение установлено"),
                                  FirstCallAudio::kWait);
        QTRY_COMPARE_WITH_TIMEOUT(alice.label("callStatus"), QStringLiteral("Соединение установлено"),
                                  FirstCallAudio::kWait);
        // Connected, the microphones wait for the module too.
        QVERIFY(!AudioModule::isSettled());
        QCOMPARE(aliceTalks.count() + bobTalks.count(), 0);
        QVERIFY(m_system.devices.captureOpens().isEmpty());

        m_release.release();
        QTRY_VERIFY_WITH_TIMEOUT(aliceTalks.count() == 1 && bobTalks.count() == 1, FirstCallAudio::kWait);
        QCOMPARE(m_system.devices.runningCaptures(QStringLiteral("alice")), 1);
        QCOMPARE(m_system.devices.runningCaptures(QStringLiteral("bob")), 1);
        QCOMPARE(m_loads.loadAcquire(), 1);
        QCOMPARE(m_loadedOnGuiThread.loadAcquire(), 0);
        // The ring and ring-back were no longer wanted once the call was up.
        QCoreApplication::processEvents();
        QVERIFY2(!FirstCallAudio::g_played.contains(QStringLiteral("ring.wav"))
                     && !FirstCallAudio::g_played.contains(QStringLiteral("tone.wav")),
                 qPrintable(FirstCallAudio::g_played.join(' ')));

        QVERIFY(bob.window()->close());
        QTRY_VERIFY_WITH_TIMEOUT(!alice.direct()->callInProgress(), FirstCallAudio::kWait);
        QTRY_COMPARE_WITH_TIMEOUT(server->calls().activeCalls(), 0, FirstCallAudio::kWait);
    }
};

QUORVEL_TEST_MAIN(TestFirstCallAudio)
#include "tst_e2e_first_call_audio.moc"
