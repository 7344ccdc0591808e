/*
 * Gives the call code one process-wide audio backend: the one in g_installed when set, else the
 * audio module's. Readiness and failure queries look at that pointer first, so with an installed
 * backend they are answered without the module.
 */
#include "AudioBackend.h"

#include "AudioModule.h"
#include "AudioSystem.h"

#include <QAtomicPointer>

namespace {

QAtomicPointer<AudioBackend> g_installed;

} // namespace

AudioDevice AudioBackend::choose(AudioMode mode, const QString &name) const
{
    // Stays the result for an empty name, which returns without listing devices, and for a name
    // that no device has.
    AudioDevice chosen {QString(), true};
    if (name.isEmpty())
        return chosen;
    for (const AudioDevice &device : devices(mode)) {
        if (device.name == name)
            chosen = device;
    }
    return chosen;
}

AudioBackend *AudioBackend::system()
{
    if (AudioBackend *backend = g_installed.loadAcquire())
        return backend;
    return AudioModule::system()->backend();
}

void AudioBackend::install(AudioBackend *backend)
{
    // Pairs with the acquire loads: a thread that sees the pointer also sees the backend's
    // construction finished.
    g_installed.storeRelease(backend);
}

bool AudioBackend::isReady()
{
    return g_installed.loadAcquire() || AudioModule::isSettled();
}

void AudioBackend::whenReady(QObject *context, std::function<void()> ready)
{
    if (isReady()) {
        ready();
        return;
    }
    AudioModule::whenLoaded(context, [ready = std::move(ready)](AudioSystem *) { ready(); });
}

QString AudioBackend::unavailableReason()
{
    return g_installed.loadAcquire() ? QString() : AudioModule::failure();
}

AudioFormat AudioBackend::callFormat()
{
    AudioFormat format;
    format.sampleRate = 48000;
    format.channelCount = 2;
    format.sampleSize = 16;
    format.codec = QStringLiteral("audio/pcm");
    format.byteOrder = AudioFormat::Endian::Little;
    format.sampleType = AudioFormat::SampleType::SignedInt;
    return format;
}
