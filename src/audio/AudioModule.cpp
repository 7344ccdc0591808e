/*
 * Obtains the audio system once per process and keeps it, putting a do-nothing one in its place
 * when loading fails. Whoever first calls system() runs the load, either directly or through the
 * pool thread that loadAhead() starts. That worker then queues callWaiting() to the main thread,
 * which hands the system to the callbacks whenLoaded() has stored. Threads share the outcome
 * through atomic flags, set with release and read with acquire, and the list of callbacks through
 * a mutex.
 */
#include "AudioModule.h"

#include "AudioBackend.h"
#include "AudioSystem.h"
#include "ProgramModules.h"
#include "SoundPlayer.h"
#include "audio_logging.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

#include <utility>
#include <vector>

namespace {

class SilentCapture : public AudioCaptureStream
{
public:
    using AudioCaptureStream::AudioCaptureStream;
    void setNotifyInterval(int) override { }
    // Null is what AudioInput::open() takes as a microphone that cannot be opened, so it reports
    // the microphone as unavailable.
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
    // Echoes the request, so a caller that falls back to the nearest format still gets one to
    // create a stream with; the failure then shows at start().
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
// system() has answered (with the module's system or the silent one).
QAtomicInt g_settled(0);
// Goes from 0 to 1 once and is not reset, so at most one worker is queued per process.
QAtomicInt g_loadingAhead(0);

// What waits for the module: called on the main thread once it is loaded.
struct Waiting
{
    QPointer<QObject> context;
    std::function<void(AudioSystem *)> ready;
};
QMutex g_waitingLock;
std::vector<Waiting> g_waiting;
std::function<AudioSystem *()> g_testLoader;

void callWaiting()
{
    // The list is emptied under the lock but called outside it, so a slow callback holds up nobody
    // who is adding to it. A second queued run finds the list empty, and each callback runs at
    // most once.
    std::vector<Waiting> waiting;
    {
        QMutexLocker lock(&g_waitingLock);
        waiting.swap(g_waiting);
    }
    for (Waiting &each : waiting)
        if (each.context)
            each.ready(AudioModule::system());
}

AudioSystem *loadSystem()
{
    // A test loader's result is taken as it is, null included, and counts as loaded.
    if (g_testLoader) {
        AudioSystem *system = g_testLoader();
        g_loaded.storeRelease(1);
        g_tried.storeRelease(1);
        return system;
    }
    QString failure;
    QString place;
    const auto entry = reinterpret_cast<AudioSystemEntry>(QuorvelCommon::ProgramModules::loadEntry(
        AudioModule::fileName(), QUORVEL_AUDIO_SYSTEM_ENTRY, &failure, &place));
    if (AudioSystem *system = entry ? entry() : nullptr) {
        qCInfo(lcAudio) << "audio module loaded from" << place;
        g_loaded.storeRelease(1);
        g_tried.storeRelease(1);
        return system;
    }
    if (entry)
        failure = QStringLiteral("%1 has no %2").arg(place, QLatin1String(QUORVEL_AUDIO_SYSTEM_ENTRY));
    qCWarning(lcAudio).noquote() << "no audio module:" << failure << "- calls and sounds stay silent";
    g_failure = failure;
    g_tried.storeRelease(1);
    // Built only when loading has failed, and static because callers keep the pointer for the rest
    // of the process.
    static SilentSystem silent;
    return &silent;
}

} // namespace

namespace AudioModule {

AudioSystem *system()
{
    // The language runs this initialization once: a thread that arrives while another is loading
    // waits here and then gets the same pointer.
    static AudioSystem *const loaded = loadSystem();
    g_settled.storeRelease(1);
    return loaded;
}

bool isLoaded()
{
    return g_loaded.loadAcquire() != 0;
}

bool isSettled()
{
    return g_settled.loadAcquire() != 0;
}

void loadAhead()
{
    // The first call swaps 0 for 1 and goes on; a second finds 1 and returns, even while the
    // worker is still loading.
    if (g_settled.loadAcquire() || !g_loadingAhead.testAndSetOrdered(0, 1))
        return;
    QThreadPool::globalInstance()->start([] {
        system();
        // The waiting are called on the main thread, which owns their contexts.
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [] { callWaiting(); }, Qt::QueuedConnection);
    });
}

void whenLoaded(QObject *context, std::function<void(AudioSystem *)> ready)
{
    // Here ready runs on the caller's thread, before whenLoaded() returns.
    if (g_settled.loadAcquire()) {
        ready(system());
        return;
    }
    {
        QMutexLocker lock(&g_waitingLock);
        g_waiting.push_back({context, std::move(ready)});
    }
    // Settled meanwhile: the worker's call may have come before this one waited.
    if (g_settled.loadAcquire()) {
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [] { callWaiting(); }, Qt::QueuedConnection);
        return;
    }
    loadAhead();
}

QString failure()
{
    // Reading g_tried with acquire makes the text written before it visible here; until then
    // g_failure may be in the middle of being written by the loading thread.
    return g_tried.loadAcquire() != 0 ? g_failure : QString();
}

QString fileName()
{
    return QStringLiteral("libquorvel_audio_qt.so");
}

void setLoaderForTests(std::function<AudioSystem *()> loader)
{
    g_testLoader = std::move(loader);
}

} // namespace AudioModule
