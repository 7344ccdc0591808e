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
