/*
 * Carries decoded call audio from its callers to a sound device on a playback thread. start(),
 * startNamed() and write() just queue work to that thread's event loop, where the buffer, stream
 * and flags are used without a lock. Once started, a write or a timer tick asks for a play pass,
 * which moves pieces from the buffer to the device. Data that arrives before a successful start is
 * dropped. The remembered device list is shared between objects, hence its mutex.
 */
#include "AudioOutput.h"

#include "calls_logging.h"

#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

namespace {

// Multiplied by the channel count: stereo gives 2 * 10240 = 20480 bytes, about 107 ms at 48 kHz
// and 16 bits.
constexpr int kBufferBytesPerChannel = 10240;
constexpr int kPlayTickMs = 10;
constexpr int kMinCheckMs = 10;
constexpr int kOutputDeviceCheckMs = 500;

// The output devices seen at the last check, shared by every playback thread.
QMutex g_devicesMutex;
QList<AudioDevice> g_rememberedDevices;

} // namespace

AudioOutput::AudioOutput(QObject *parent, AudioBackend *backend)
    : QObject(parent)
    , m_backend(backend)
    , m_thread(new QThread)
{
    m_thread->setObjectName(QStringLiteral("call playback"));
    // Qt refuses to move an object that has a parent to another thread.
    moveToThread(m_thread);
    m_thread->start();
}

AudioOutput::~AudioOutput()
{
    qCInfo(lcAudioOutput) << Q_FUNC_INFO;
    m_thread->quit();
}

void AudioOutput::release(AudioOutput *output)
{
    if (!output)
        return;
    // Read first: once deleteLater() is posted, the playback thread may destroy output at any
    // moment.
    QThread *thread = output->m_thread;
    output->deleteLater();
    // A thread cannot wait for itself, so here its object is deleted after it finishes.
    if (thread == QThread::currentThread()) {
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        return;
    }
    thread->wait();
    delete thread;
}

AudioBackend *AudioOutput::backend() const
{
    return m_backend ? m_backend : AudioBackend::system();
}

void AudioOutput::start(AudioDevice device, int timeToBuffer)
{
    QMetaObject::invokeMethod(
        this, [this, device, timeToBuffer] { startPrivate(device, timeToBuffer); }, Qt::QueuedConnection);
}

void AudioOutput::startNamed(const QString &deviceName, int timeToBuffer)
{
    QMetaObject::invokeMethod(
        this,
        [this, deviceName, timeToBuffer] {
            startPrivate(backend()->choose(AudioMode::Output, deviceName), timeToBuffer);
        },
        Qt::QueuedConnection);
}

void AudioOutput::write(QByteArray data)
{
    QMetaObject::invokeMethod(
        this, [this, data] { writePrivate(data); }, Qt::QueuedConnection);
}

void AudioOutput::startPrivate(const AudioDevice &device, int timeToBuffer)
{
    if (m_initialised)
        return;
    const AudioFormat format = AudioBackend::callFormat();
    AudioBackend *devices = backend();
    if (!devices->isFormatSupported(device, AudioMode::Output, format)) {
        // Nothing the program can mend: the log says what the person can do.
        qCWarning(lcAudioOutput).noquote()
            << (device.name.isEmpty()
                    ? QStringLiteral("no sound output device: calls play no sound. Connect a sound device "
                                     "(or start the sound server) and choose it in the call settings.")
                    : QStringLiteral("the sound output \"%1\" does not play 48 kHz 16-bit stereo: calls may "
                                     "play no sound. Choose another device in the call settings.")
                          .arg(device.name));
    }
    m_output = devices->createPlayback(device, format, this);
    m_output->setBufferSize(format.channelCount * kBufferBytesPerChannel);
    m_device = m_output->start();
    if (!m_device) {
        Q_EMIT error(QStringLiteral("Failed to open output audio device"));
        return;
    }
    // The buffer is given times from this clock, so it must run before the first elapsed().
    m_clock.start();
    m_buffer.start(timeToBuffer, m_clock.elapsed());

    auto *playTimer = new QTimer(this);
    playTimer->setTimerType(Qt::PreciseTimer);
    connect(playTimer, &QTimer::timeout, this, &AudioOutput::prePlay);
    playTimer->start(kPlayTickMs);
    auto *checkTimer = new QTimer(this);
    connect(checkTimer, &QTimer::timeout, this, &AudioOutput::verifyBuffer);
    // A timeToBuffer of 0 checks every 10 ms, 200 every 200 ms; a zero interval would fire on each
    // pass of the event loop.
    checkTimer->start(qMax(kMinCheckMs, timeToBuffer));

    m_initialised = true;
    deviceMonitor();
}

void AudioOutput::writePrivate(const QByteArray &data)
{
    if (!m_initialised)
        return;
    m_buffer.write(data, m_clock.elapsed());
    prePlay();
}

void AudioOutput::verifyBuffer()
{
    m_buffer.verify();
}

void AudioOutput::prePlay()
{
    if (!m_initialised || m_playPending)
        return;
    // Ticks and writes that come before the queued play() runs share that one pass.
    m_playPending = true;
    QMetaObject::invokeMethod(this, &AudioOutput::play, Qt::QueuedConnection);
}

void AudioOutput::play()
{
    if (!m_initialised)
        return;
    // Cleared before the device check: left set by an early return, it would stop prePlay() from
    // queueing again.
    m_playPending = false;
    if (!m_device || !m_output)
        return;
    const QList<QByteArray> pieces = m_buffer.play(m_output->bytesFree(), m_output->periodSize());
    for (const QByteArray &piece : pieces)
        m_device->write(piece);
}

void AudioOutput::deviceMonitor()
{
    const QList<AudioDevice> current = backend()->devices(AudioMode::Output);
    {
        QMutexLocker lock(&g_devicesMutex);
        if (current != g_rememberedDevices) {
            g_rememberedDevices = current;
            // Released before the signal, so directly connected slots do not run under the mutex.
            lock.unlock();
            Q_EMIT outputChanged();
            return;
        }
    }
    // Armed after the check, so slow device queries cannot pile up; a changed list ends the chain.
    QTimer::singleShot(kOutputDeviceCheckMs, this, &AudioOutput::deviceMonitor);
}

#include "moc_AudioOutput.cpp"
