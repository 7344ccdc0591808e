// Over the real wire: the first messages of a process whose audio module has
// not been loaded yet. Their notifications show at once; the module is loaded
// on a worker (here by a loader the test holds), never on the window's
// thread, and the sound follows once it is there, once for what came
// meanwhile.

#include "AppSystemTray.h"
#include "AudioModule.h"
#include "AudioSystem.h"
#include "FixtureEditor.h"
#include "FixtureUser.h"
#include "ListeningPlayer.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"

#include <QJsonArray>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

using namespace TestSupport;

namespace FirstSound {

constexpr int kWait = QuorvelTest::kEventWait;

// What the module's players played (GUI thread only).
QStringList g_played;

class PlayersOnly : public AudioSystem
{
public:
    AudioBackend *backend() override { return nullptr; }
    SoundPlayer *createSoundPlayer(int, QObject *parent) override
    {
        return new TestSupport::ListeningPlayer(&g_played, parent);
    }
};

QJsonObject twoPeople()
{
    const QJsonObject organisation {
        {"users", QJsonArray {fixtureUser(1, "alice", "Алиса"), fixtureUser(2, "bob", "Борис")}},
        {"books", QJsonArray {addressBook("alice", {"bob"})}}};
    return FixtureEditor(organisation)
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .fixture();
}

} // namespace FirstSound

class TestFirstSoundWire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }

    void firstMessagesSoundOnceTheModuleIsLoaded()
    {
        FirstSound::PlayersOnly system;
        QSemaphore release;
        QAtomicInt loads;
        QAtomicInt loadedOnGuiThread;
        QThread *const guiThread = QThread::currentThread();
        AudioModule::setLoaderForTests([&]() -> AudioSystem * {
            loads.fetchAndAddOrdered(1);
            if (QThread::currentThread() == guiThread)
                loadedOnGuiThread.storeRelease(1);
            // Held until the test lets it go (never for ever on the GUI thread).
            release.tryAcquire(1, FirstSound::kWait);
            return &system;
        });

        QString error;
        std::unique_ptr<TestServer> server = TestServer::started(FirstSound::twoPeople(), &error);
        QVERIFY2(server, qPrintable(error));
        SignedInClient alice(QStringLiteral("sound-alice"));
        QVERIFY(alice.signIn(*server, QStringLiteral("alice"), QStringLiteral("alice-pass")));
        SignedInClient bob(QStringLiteral("sound-bob"));
        QVERIFY(bob.signIn(*server, QStringLiteral("bob"), QStringLiteral("bob-pass")));
        // The tray as the main window wires it.
        AppSystemTray tray(alice.contacts.get(), alice.parameters.get());
        tray.setCapabilities({true, false});
        tray.setNotificationDuration(600000);
        connect(alice.client.get(), &WSClient::messageReceived, &tray,
                [&tray](QJsonObject *message) { tray.showNotification(message); });

        // Two messages while the module loads: both shown, nothing played yet.
        bob.client->sendMessage(1, QStringLiteral("AAAA"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(tray.popups().size(), 1, FirstSound::kWait);
        bob.client->sendMessage(1, QStringLiteral("AAAA"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(tray.popups().size(), 2, FirstSound::kWait);
        QVERIFY(!AudioModule::isSettled());
        QVERIFY(FirstSound::g_played.isEmpty());

        // Loaded: one sound for what came meanwhile; the next message sounds at once.
        release.release();
        QTRY_COMPARE_WITH_TIMEOUT(FirstSound::g_played, QStringList {QStringLiteral("newmsg3.wav")},
                                  FirstSound::kWait);
        QCOMPARE(loads.loadAcquire(), 1);
        QCOMPARE(loadedOnGuiThread.loadAcquire(), 0);
        bob.client->sendMessage(1, QStringLiteral("AAAA"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(tray.popups().size(), 3, FirstSound::kWait);
        QCOMPARE(FirstSound::g_played.size(), 2);
        alice.client->stop();
        bob.client->stop();
    }
};

QUORVEL_TEST_MAIN(TestFirstSoundWire)
#include "tst_first_sound_wire.moc"
