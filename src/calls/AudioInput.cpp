#include "AudioInput.h"

#include "AudioBackend.h"
#include "calls_logging.h"

#include <QIODevice>
#include <QTimer>

namespace {

constexpr int kNotifyIntervalMs = 20;
constexpr int kInputDeviceCheckMs = 500;

// The input devices seen at the last check, for the whole process.
QList<AudioDevice> &rememberedDevices()
{
    static QList<AudioDevice> devices;
    return devices;
}

} // namespace

AudioInput::AudioInput(QObject *parent, AudioBackend *backend)
    : QObject(parent)
    , m_backend(backend)
    , m_monitor(new QTimer(this))
{
    qCInfo(lcAudioInput) << Q_FUNC_INFO;
    // One pending check at a time, however often capture starts.
    m_monitor->setSingleShot(true);
    m_monitor->setInterval(kInputDeviceCheckMs);
    connect(m_monitor, &QTimer::timeout, this, &AudioInput::deviceMonitor);
}

AudioInput::~AudioInput()
{
    close();
}

AudioBackend *AudioInput::backend() const
{
    return m_backend ? m_backend : AudioBackend::system();
}

void AudioInput::start()
{
    qCInfo(lcAudioInput) << Q_FUNC_INFO;
    m_muted = false;
    open();
}

void AudioInput::stop()
{
    qCInfo(lcAudioInput) << Q_FUNC_INFO;
    m_muted = true;
    close();
}

void AudioInput::startUnlessMuted()
{
    if (m_muted) {
        qCInfo(lcAudioInput) << Q_FUNC_INFO << "muted by the user";
        return;
    }
    open();
}

void AudioInput::finishCall()
{
    qCInfo(lcAudioInput) << Q_FUNC_INFO;
    close();
    m_muted = false;
}

void AudioInput::setAudioInput(const QString &audioInput)
{
    qCInfo(lcAudioInput) << Q_FUNC_INFO << audioInput;
    m_preferredInput = audioInput;
    if (micEnabled()) {
        close();
        open();
    }
}

void AudioInput::open()
{
    if (micEnabled())
        return;
    AudioBackend *devices = backend();
    AudioFormat format = AudioBackend::callFormat();
    const AudioDevice device = devices->choose(AudioMode::Input, m_preferredInput);
    if (!devices->isFormatSupported(device, AudioMode::Input, format)) {
        // Nothing the program can mend: the log says what the person can do.
        qCWarning(lcAudioInput).noquote()
            << (device.name.isEmpty()
                    ? QStringLiteral("no microphone: the other side hears nothing. Connect a microphone "
                                     "(or start the sound server) and choose it in the call settings.")
                    : QStringLiteral("the microphone \"%1\" does not record 48 kHz 16-bit stereo: the "
                                     "nearest format it records is used.")
                          .arg(device.name));
        format = devices->nearestFormat(device, AudioMode::Input, format);
    }
    m_input.reset(devices->createCapture(device, format, this), &QObject::deleteLater);
    m_input->setNotifyInterval(kNotifyIntervalMs);
    deviceMonitor();
    QIODevice *captured = m_input->start();
    if (!captured) {
        qCWarning(lcAudioInput) << Q_FUNC_INFO << "the input device cannot be opened";
        return;
    }
    m_device = captured;
    connect(captured, &QIODevice::readyRead, this, &AudioInput::processAudioInput);
    Q_EMIT captureStarted();
}

void AudioInput::close()
{
    if (!micEnabled())
        return;
    m_input->stop();
    m_input->reset();
    // Stopping may have deleted the device already.
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    m_device.clear();
    Q_EMIT captureStopped();
}

void AudioInput::processAudioInput()
{
    if (!m_device)
        return;
    const QByteArray chunk = m_device->readAll();
    if (!chunk.isEmpty())
        Q_EMIT recorded(chunk);
}

void AudioInput::deviceMonitor()
{
    const QList<AudioDevice> current = backend()->devices(AudioMode::Input);
    if (current == rememberedDevices()) {
        m_monitor->start();
        return;
    }
    qCInfo(lcAudioInput) << "input device change detected";
    rememberedDevices() = current;
    if (micEnabled()) {
        close();
        open();
    }
}

#include "moc_AudioInput.cpp"
