#include "AudioBackend.h"
#include "AudioModule.h"
#include "AudioSystem.h"
#include "SoundPlayer.h"
#include "TestRunner.h"

#include <QFile>
#include <QtTest>

namespace {

// Whether a shared object whose file name starts with name is mapped into the process.
bool mapped(const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/" + name);
}

} // namespace

class TestAudioModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The program links neither Qt Multimedia nor the sound server's client:
    // nothing of them is mapped until the audio system is asked for.
    void nothingLoadedBeforeTheFirstUse()
    {
        QVERIFY(!AudioModule::isLoaded());
        QVERIFY(!mapped("libQt5Multimedia.so"));
        QVERIFY(!mapped("libpulse.so"));
    }

    // What waits for the module (a call's first sound) is not held: the
    // module loads on a worker and the waiting are called afterwards on this
    // thread, except those whose context went meanwhile.
    void waitingForTheModuleHoldsNothing()
    {
        QVERIFY(!AudioModule::isLoaded());
        AudioSystem *given = nullptr;
        QThread *calledOn = nullptr;
        QObject context;
        auto *gone = new QObject;
        bool goneCalled = false;
        AudioModule::whenLoaded(&context, [&](AudioSystem *system) {
            given = system;
            calledOn = QThread::currentThread();
        });
        AudioModule::whenLoaded(gone, [&](AudioSystem *) { goneCalled = true; });
        // Not called from inside the asking: the module loads elsewhere.
        QVERIFY(!given);
        delete gone;
        QTRY_VERIFY_WITH_TIMEOUT(given, 30000);
        QVERIFY(AudioModule::isLoaded());
        QCOMPARE(given, AudioModule::system());
        QCOMPARE(calledOn, QThread::currentThread());
        QCoreApplication::processEvents();
        QVERIFY(!goneCalled);
        // Loaded: called at once.
        bool atOnce = false;
        AudioModule::whenLoaded(&context, [&](AudioSystem *) { atOnce = true; });
        QVERIFY(atOnce);
    }

    // The first use loads the module (and Qt Multimedia with it) once; its
    // devices can be listed and a player made, whatever the machine's sound.
    void firstUseLoadsTheModule()
    {
        AudioSystem *system = AudioModule::system();
        QVERIFY(system);
        QVERIFY(AudioModule::isLoaded());
        QVERIFY(mapped("libQt5Multimedia.so"));
        QCOMPARE(AudioModule::system(), system);
        QCOMPARE(AudioBackend::system(), system->backend());
        system->backend()->devices(AudioMode::Output);
        SoundPlayer *player = system->createSoundPlayer(50, this);
        QVERIFY(player);
        QCOMPARE(player->parent(), this);
        // Played on the player's thread; going, the player ends it.
        player->play(QUrl(QStringLiteral("qrc:/no-such-sound.wav")), SoundPlayer::Repeat::Looped);
        player->stop();
        player->play(QUrl(QStringLiteral("qrc:/no-such-sound.wav")), SoundPlayer::Repeat::Once);
        delete player;
    }

    // An installed backend (the tests' synthetic one) takes the system's place.
    void installedBackendComesFirst()
    {
        class NoDevices : public AudioBackend
        {
        public:
            QList<AudioDevice> devices(AudioMode) const override { return {}; }
            bool isFormatSupported(const AudioDevice &, AudioMode, const AudioFormat &) const override
            {
                return true;
            }
            AudioFormat nearestFormat(const AudioDevice &, AudioMode,
                                      const AudioFormat &format) const override
            {
                return format;
            }
            AudioCaptureStream *createCapture(const AudioDevice &, const AudioFormat &, QObject *) override
            {
                return nullptr;
            }
            AudioPlaybackStream *createPlayback(const AudioDevice &, const AudioFormat &, QObject *) override
            {
                return nullptr;
            }
        } installed;
        AudioBackend::install(&installed);
        QCOMPARE(AudioBackend::system(), &installed);
        AudioBackend::install(nullptr);
        QCOMPARE(AudioBackend::system(), AudioModule::system()->backend());
    }
};

QUORVEL_TEST_MAIN(TestAudioModule)
#include "tst_audiomodule.moc"
