/*
 * Chooses devices by name, gives out the backend in use and defines the format of call audio. An
 * installed backend takes precedence over the Qt one, which is built on first need; installing
 * null brings the Qt one back.
 */
#include "AudioBackend.h"

#include "QtAudioBackend.h"

#include <QAtomicPointer>

namespace {

QAtomicPointer<AudioBackend> g_installed;

} // namespace

AudioDevice AudioBackend::choose(QAudio::Mode mode, const QString &name) const
{
    // Also the answer when no listed device has the name.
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
    static QtAudioBackend qtBackend;
    return &qtBackend;
}

void AudioBackend::install(AudioBackend *backend)
{
    // Only the pointer is kept, so the backend must outlive its use.
    g_installed.storeRelease(backend);
}

QAudioFormat AudioBackend::callFormat()
{
    // This comes to 48000 * 2 * 2 = 192000 bytes per second, or 3840 bytes per 20 ms.
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    return format;
}

#include "moc_AudioBackend.cpp"
