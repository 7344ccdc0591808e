#include "AudioModule.h"

#include "AudioBackend.h"
#include "AudioSystem.h"
#include "ProgramModules.h"
#include "SoundPlayer.h"
#include "audio_logging.h"

#include <QAtomicInt>
#include <QLibrary>

namespace {

class SilentCapture : public AudioCaptureStream
{
public:
    using AudioCaptureStream::AudioCaptureStream;
    void setNotifyInterval(int) override { }
    QIODevice *start() override { return nullptr; }
    void stop() override { }
    void reset() override { }
};

class SilentPlayback : public AudioPlaybackStream
{
public:
    using AudioPlaybackStream::AudioPlaybackStream;
    void setBufferSize(int) override { }
    QIODevice *start() override { return nullptr; }
    int bytesFree() const override { return 0; }
    int periodSize() const override { return 0; }
};

class SilentBackend : public AudioBackend
{
public:
    QList<AudioDevice> devices(AudioMode) const override { return {}; }
    bool isFormatSupported(const AudioDevice &, AudioMode, const AudioFormat &) const override
    {
        return false;
    }
    AudioFormat nearestFormat(const AudioDevice &, AudioMode, const AudioFormat &format) const override
    {
        return format;
    }
    AudioCaptureStream *createCapture(const AudioDevice &, const AudioFormat &, QObject *parent) override
    {
        return new SilentCapture(parent);
    }
    AudioPlaybackStream *createPlayback(const AudioDevice &, const AudioFormat &, QObject *parent) override
    {
        return new SilentPlayback(parent);
    }
};

class SilentPlayer : public SoundPlayer
{
public:
    using SoundPlayer::SoundPlayer;
    bool isAvailable() const override { return false; }
    void play(const QUrl &, Repeat) override { }
    void stop() override { }
};

class SilentSystem : public AudioSystem
{
public:
    AudioBackend *backend() override { return &m_backend; }
    SoundPlayer *createSoundPlayer(int, QObject *parent) override { return new SilentPlayer(parent); }

private:
    SilentBackend m_backend;
};

QAtomicInt g_loaded(0);
// Why the module is not loaded, once system() has tried; written before
// g_tried is set.
QString g_failure;
QAtomicInt g_tried(0);

AudioSystem *loadSystem()
{
    QString failure;
    const QString place = QuorvelCommon::ProgramModules::pathOf(AudioModule::fileName(), &failure);
    if (!place.isEmpty()) {
        // A QLibrary leaves what it loaded loaded when it goes.
        QLibrary module(place);
        if (module.load()) {
            const auto entry = reinterpret_cast<AudioSystemEntry>(module.resolve(QUORVEL_AUDIO_SYSTEM_ENTRY));
            if (AudioSystem *system = entry ? entry() : nullptr) {
                qCInfo(lcAudio) << "audio module loaded from" << place;
                g_loaded.storeRelease(1);
                g_tried.storeRelease(1);
                return system;
            }
            failure = QStringLiteral("%1 has no %2").arg(place, QLatin1String(QUORVEL_AUDIO_SYSTEM_ENTRY));
        } else {
            failure = QStringLiteral("%1 cannot be loaded: %2").arg(place, module.errorString());
        }
    }
    qCWarning(lcAudio).noquote() << "no audio module:" << failure << "- calls and sounds stay silent";
    g_failure = failure;
    g_tried.storeRelease(1);
    static SilentSystem silent;
    return &silent;
}

} // namespace

namespace AudioModule {

AudioSystem *system()
{
    static AudioSystem *const loaded = loadSystem();
    return loaded;
}

bool isLoaded()
{
    return g_loaded.loadAcquire() != 0;
}

QString failure()
{
    return g_tried.loadAcquire() != 0 ? g_failure : QString();
}

QString fileName()
{
    return QStringLiteral("libquorvel_audio_qt.so");
}

} // namespace AudioModule
