/*
 * Maps AudioDevice values onto Qt Multimedia devices and wraps QAudioInput and QAudioOutput in the
 * stream interfaces. Format questions and stream creation both go through infoOf(), so a format is
 * checked against the device a stream would open, as long as the device list stays the same. The
 * wrappers add no buffering of their own; they forward the calls.
 */
#include "QtAudioBackend.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioOutput>

namespace {

// Finds the device by name among those present for this mode. The default flag skips the search,
// and a name that is no longer listed falls back to the system default, so a device unplugged
// since it was chosen does not fail here. With no default either, the result is null.
QAudioDeviceInfo infoOf(const AudioDevice &device, QAudio::Mode mode)
{
    QAudioDeviceInfo chosen;
    if (!device.isDefault) {
        for (const QAudioDeviceInfo &info : QAudioDeviceInfo::availableDevices(mode)) {
            if (info.deviceName() == device.name)
                chosen = info;
        }
    }
    if (chosen.isNull())
        chosen = mode == QAudio::AudioInput ? QAudioDeviceInfo::defaultInputDevice()
                                            : QAudioDeviceInfo::defaultOutputDevice();
    return chosen;
}

class QtCaptureStream : public AudioCaptureStream
{
public:
    // The QAudioInput is a child of the wrapper and goes with it.
    QtCaptureStream(const QAudioDeviceInfo &info, const QAudioFormat &format, QObject *parent)
        : AudioCaptureStream(parent)
        , m_input(new QAudioInput(info, format, this))
    {
    }
    void setNotifyInterval(int ms) override { m_input->setNotifyInterval(ms); }
    QIODevice *start() override { return m_input->start(); }
    void stop() override { m_input->stop(); }
    void reset() override { m_input->reset(); }

private:
    QAudioInput *m_input;
};

class QtPlaybackStream : public AudioPlaybackStream
{
public:
    QtPlaybackStream(const QAudioDeviceInfo &info, const QAudioFormat &format, QObject *parent)
        : AudioPlaybackStream(parent)
        , m_output(new QAudioOutput(info, format, this))
    {
    }
    // Qt takes a buffer size only before start().
    void setBufferSize(int bytes) override { m_output->setBufferSize(bytes); }
    QIODevice *start() override { return m_output->start(); }
    int bytesFree() const override { return m_output->bytesFree(); }
    int periodSize() const override { return m_output->periodSize(); }

private:
    QAudioOutput *m_output;
};

} // namespace

QList<AudioDevice> QtAudioBackend::devices(QAudio::Mode mode) const
{
    QList<AudioDevice> list;
    // No entry is marked as default, so a device taken from this list is looked up by its name
    // later.
    for (const QAudioDeviceInfo &info : QAudioDeviceInfo::availableDevices(mode))
        list.append(AudioDevice {info.deviceName(), false});
    return list;
}

bool QtAudioBackend::isFormatSupported(const AudioDevice &device, QAudio::Mode mode,
                                       const QAudioFormat &format) const
{
    return infoOf(device, mode).isFormatSupported(format);
}

QAudioFormat QtAudioBackend::nearestFormat(const AudioDevice &device, QAudio::Mode mode,
                                           const QAudioFormat &format) const
{
    return infoOf(device, mode).nearestFormat(format);
}

AudioCaptureStream *QtAudioBackend::createCapture(const AudioDevice &device, const QAudioFormat &format,
                                                  QObject *parent)
{
    return new QtCaptureStream(infoOf(device, QAudio::AudioInput), format, parent);
}

AudioPlaybackStream *QtAudioBackend::createPlayback(const AudioDevice &device, const QAudioFormat &format,
                                                    QObject *parent)
{
    return new QtPlaybackStream(infoOf(device, QAudio::AudioOutput), format, parent);
}
