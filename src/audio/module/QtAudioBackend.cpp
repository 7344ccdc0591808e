/*
 * Translates between the program's audio types and those of Qt Multimedia, and wraps Qt's input
 * and output objects as the program's streams. Callers name a device by value; infoOf() turns it
 * into a Qt device anew for each call, so nothing is remembered between calls. Formats go out
 * through qtFormat() and come back through formatOf(). A new stream belongs to the parent passed
 * in and owns its Qt object as a child.
 */
#include "QtAudioBackend.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioOutput>

namespace {

QAudio::Mode qtMode(AudioMode mode)
{
    return mode == AudioMode::Input ? QAudio::AudioInput : QAudio::AudioOutput;
}

// The fields are copied unchecked: a default AudioFormat, with -1 for its rate, channels and size,
// becomes an invalid QAudioFormat, which no device supports.
QAudioFormat qtFormat(const AudioFormat &format)
{
    QAudioFormat result;
    result.setSampleRate(format.sampleRate);
    result.setChannelCount(format.channelCount);
    result.setSampleSize(format.sampleSize);
    result.setCodec(format.codec);
    result.setByteOrder(format.byteOrder == AudioFormat::Endian::Little ? QAudioFormat::LittleEndian
                                                                        : QAudioFormat::BigEndian);
    // There is no default label, so a compiler that checks switches can point here when a sample
    // type is added. formatOf() needs the same new case.
    switch (format.sampleType) {
    case AudioFormat::SampleType::SignedInt:
        result.setSampleType(QAudioFormat::SignedInt);
        break;
    case AudioFormat::SampleType::UnSignedInt:
        result.setSampleType(QAudioFormat::UnSignedInt);
        break;
    case AudioFormat::SampleType::Float:
        result.setSampleType(QAudioFormat::Float);
        break;
    case AudioFormat::SampleType::Unknown:
        result.setSampleType(QAudioFormat::Unknown);
        break;
    }
    return result;
}

// The reverse of qtFormat(): 48000 Hz, 2 channels, 16-bit signed little-endian sent through both
// comes back equal under AudioFormat's operator==.
AudioFormat formatOf(const QAudioFormat &format)
{
    AudioFormat result;
    result.sampleRate = format.sampleRate();
    result.channelCount = format.channelCount();
    result.sampleSize = format.sampleSize();
    result.codec = format.codec();
    result.byteOrder = format.byteOrder() == QAudioFormat::LittleEndian ? AudioFormat::Endian::Little
                                                                        : AudioFormat::Endian::Big;
    switch (format.sampleType()) {
    case QAudioFormat::SignedInt:
        result.sampleType = AudioFormat::SampleType::SignedInt;
        break;
    case QAudioFormat::UnSignedInt:
        result.sampleType = AudioFormat::SampleType::UnSignedInt;
        break;
    case QAudioFormat::Float:
        result.sampleType = AudioFormat::SampleType::Float;
        break;
    case QAudioFormat::Unknown:
        result.sampleType = AudioFormat::SampleType::Unknown;
        break;
    }
    return result;
}

// Finds the Qt device for a name in the given direction, falling back to the system default.
QAudioDeviceInfo infoOf(const AudioDevice &device, AudioMode audioMode)
{
    const QAudio::Mode mode = qtMode(audioMode);
    QAudioDeviceInfo chosen;
    if (!device.isDefault) {
        for (const QAudioDeviceInfo &info : QAudioDeviceInfo::availableDevices(mode)) {
            // The search does not stop at a match, so of several devices with the same name the
            // last one is used.
            if (info.deviceName() == device.name)
                chosen = info;
        }
    }
    // Reached for the default device and also for a named one that is no longer listed: a headset
    // pulled out since it was chosen resolves to the system default. The result is still null when
    // the system has no device at all.
    if (chosen.isNull())
        chosen = mode == QAudio::AudioInput ? QAudioDeviceInfo::defaultInputDevice()
                                            : QAudioDeviceInfo::defaultOutputDevice();
    return chosen;
}

// Records in pull mode: start() returns the device that the caller reads samples from, or null
// when it could not be opened.
class QtCaptureStream : public AudioCaptureStream
{
public:
    QtCaptureStream(const QAudioDeviceInfo &info, const QAudioFormat &format, QObject *parent)
        : AudioCaptureStream(parent)
        , m_input(new QAudioInput(info, format, this))
    {
        // A device that goes away while it records stops the stream with an error.
        QObject::connect(m_input, &QAudioInput::stateChanged, this, [this](QAudio::State state) {
            // An ordinary stop() reaches StoppedState too, so it is the error that tells a failure
            // apart. This can already run while start() is under way.
            if (state == QAudio::StoppedState && m_input->error() != QAudio::NoError)
                failed();
        });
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
    // Qt heeds the size only before start(), so it has to be set first.
    void setBufferSize(int bytes) override { m_output->setBufferSize(bytes); }
    QIODevice *start() override { return m_output->start(); }
    int bytesFree() const override { return m_output->bytesFree(); }
    int periodSize() const override { return m_output->periodSize(); }

private:
    QAudioOutput *m_output;
};

} // namespace

QList<AudioDevice> QtAudioBackend::devices(AudioMode mode) const
{
    QList<AudioDevice> list;
    // The false marks an entry as a named device rather than the default, which makes infoOf()
    // look it up by name.
    for (const QAudioDeviceInfo &info : QAudioDeviceInfo::availableDevices(qtMode(mode)))
        list.append(AudioDevice {info.deviceName(), false});
    return list;
}

// The device is looked up here and again when the stream is created, so the answer holds only as
// long as the device list stays the same.
bool QtAudioBackend::isFormatSupported(const AudioDevice &device, AudioMode mode,
                                       const AudioFormat &format) const
{
    return infoOf(device, mode).isFormatSupported(qtFormat(format));
}

AudioFormat QtAudioBackend::nearestFormat(const AudioDevice &device, AudioMode mode,
                                          const AudioFormat &format) const
{
    // With no device at all Qt returns an invalid format, which reaches the caller with a sample
    // rate of -1.
    return formatOf(infoOf(device, mode).nearestFormat(qtFormat(format)));
}

AudioCaptureStream *QtAudioBackend::createCapture(const AudioDevice &device, const AudioFormat &format,
                                                  QObject *parent)
{
    // The direction is fixed here, so a playback device's name that no input has leads to the
    // default input.
    return new QtCaptureStream(infoOf(device, AudioMode::Input), qtFormat(format), parent);
}

AudioPlaybackStream *QtAudioBackend::createPlayback(const AudioDevice &device, const AudioFormat &format,
                                                    QObject *parent)
{
    return new QtPlaybackStream(infoOf(device, AudioMode::Output), qtFormat(format), parent);
}
