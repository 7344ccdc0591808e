#include "AudioInput.h"

#include "AudioBackend.h"
#include "calls_logging.h"

#include <QIODevice>
#include <QTimer>

namespace {

constexpr int kNotifyIntervalMs = 20;
constexpr int kInputDeviceCheckMs = 500;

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
    setMutedFlag(false);
    m_wanted = true;
    open();
}

void AudioInput::stop()
{
    qCInfo(lcAudioInput) << Q_FUNC_INFO;
    setMutedFlag(true);
    m_wanted = false;
    close();
}

void AudioInput::setMuted(bool muted)
{
    qCInfo(lcAudioInput) << Q_FUNC_INFO << muted;
    setMutedFlag(muted);
    m_wanted = !muted && m_callLive;
    if (m_wanted)
        open();
    else
        close();
}

void AudioInput::startUnlessMuted()
{
    m_callLive = true;
    if (m_muted) {
        qCInfo(lcAudioInput) << Q_FUNC_INFO << "muted by the user";
        return;
    }
    m_wanted = true;
    open();
}

void AudioInput::finishCall()
{
    qCInfo(lcAudioInput) << Q_FUNC_INFO;
    m_callLive = false;
    m_wanted = false;
    close();
    setMutedFlag(false);
    // The next call finds out afresh.
    m_available = true;
}

void AudioInput::setMutedFlag(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    Q_EMIT mutedChanged(muted);
}

void AudioInput::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    qCInfo(lcAudioInput) << Q_FUNC_INFO << available;
    Q_EMIT availabilityChanged(available);
}

void AudioInput::captureFailed()
{
    if (!micEnabled())
        return;
    qCWarning(lcAudioInput) << Q_FUNC_INFO << "the microphone stopped recording";
    close();
    setAvailable(false);
}

void AudioInput::setAudioInput(const QString &audioInput)
{
    qCInfo(lcAudioInput) << Q_FUNC_INFO << audioInput;
    m_preferredInput = audioInput;
    if (micEnabled() || m_wanted) {
        close();
        open();
    }
}

void AudioInput::open()
{
    if (micEnabled() || m_waitingForBackend)
        return;
    if (!m_backend && !AudioBackend::isReady()) {
        // Never loaded on this (the window's) thread: capture starts once the
        // module is there, if it is still wanted then.
        m_waitingForBackend = true;
        AudioBackend::whenReady(this, [this] {
            m_waitingForBackend = false;
            if (m_wanted)
                open();
        });
        return;
    }
    AudioBackend *devices = backend();
    AudioFormat format = AudioBackend::callFormat();
    // Watching the device list from here on: a microphone plugged in or
    // pulled out is noticed. This check only takes the list in.
    m_opening = true;
    deviceMonitor();
    m_opening = false;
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
    // Told later: the stream may fail while it starts.
    QPointer<AudioCaptureStream> stream = m_input.data();
    m_input->setFailureHandler([this, stream] {
        QTimer::singleShot(0, this, [this, stream] {
            if (stream && stream == m_input.data())
                captureFailed();
        });
    });
    QIODevice *captured = m_input->start();
    if (!captured) {
        qCWarning(lcAudioInput) << Q_FUNC_INFO << "the input device cannot be opened";
        setAvailable(false);
        return;
    }
    m_device = captured;
    connect(captured, &QIODevice::readyRead, this, &AudioInput::processAudioInput);
    setAvailable(true);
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
    if (current == m_remembered) {
        m_monitor->start();
        return;
    }
    qCInfo(lcAudioInput) << "input device change detected";
    m_remembered = current;
    // A start takes the list in and goes on watching it from its first
    // call on: a microphone pulled out during the first call is noticed too.
    if (m_opening) {
        m_monitor->start();
        return;
    }
    // A capture that runs, or one wanted that could not run, starts anew
    // (the start checks again); otherwise checking pauses until a start.
    if (micEnabled() || m_wanted) {
        close();
        open();
    }
}

#include "moc_AudioInput.cpp"
