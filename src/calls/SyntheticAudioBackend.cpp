/*
 * Stands in for real audio devices with plain memory. Capture streams read what feed() puts in for
 * their device name; playback streams append what is written to a record per name, which played()
 * returns. Setters decide which devices are listed, which opens fail and how much room playback
 * reports. The backend's mutex guards these settings and records, and since streams keep a plain
 * pointer to the backend, it must outlive them.
 */
#include "SyntheticAudioBackend.h"

#include <QBuffer>
#include <QMutexLocker>

#include <functional>

namespace {

// The default device goes by an empty name, so feed(), played() and runningCaptures() reach it
// with QString().
QString nameOf(const AudioDevice &device)
{
    return device.isDefault ? QString() : device.name;
}

// A sequential device that hands out what it was fed.
class FedDevice : public QIODevice
{
public:
    explicit FedDevice(QObject *parent)
        : QIODevice(parent)
    {
    }
    bool isSequential() const override { return true; }
    // The base class counts bytes it has already buffered, which readData() has removed from
    // m_data.
    qint64 bytesAvailable() const override { return m_data.size() + QIODevice::bytesAvailable(); }
    void feed(const QByteArray &pcm)
    {
        m_data.append(pcm);
        // Directly connected receivers read the new bytes inside this call.
        Q_EMIT readyRead();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Zero when nothing is left, which for a sequential device means no data yet; -1 would
        // mean the end.
        const qint64 n = qMin<qint64>(maxSize, m_data.size());
        memcpy(data, m_data.constData(), size_t(n));
        m_data.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
};

// A device that appends everything written to it to the backend's record.
class RecordingDevice : public QIODevice
{
public:
    RecordingDevice(std::function<void(const QByteArray &)> record, QObject *parent)
        : QIODevice(parent)
        , m_record(std::move(record))
    {
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        m_record(QByteArray(data, int(size)));
        return size;
    }

private:
    std::function<void(const QByteArray &)> m_record;
};

} // namespace

class SyntheticCaptureStream : public AudioCaptureStream
{
public:
    SyntheticCaptureStream(SyntheticAudioBackend *backend, const QString &name, QObject *parent)
        : AudioCaptureStream(parent)
        , m_backend(backend)
        , m_name(name)
    {
    }
    void setNotifyInterval(int) override { }
    QIODevice *start() override
    {
        QMutexLocker lock(&m_backend->m_mutex);
        // Noted before the failure checks, so captureOpens() also lists attempts that failed.
        m_backend->m_captureOpens.append(m_name);
        if (m_backend->m_failOpen || m_backend->m_captureFails.contains(m_name))
            return nullptr;
        // A restart begins with an empty device; unread PCM of the previous one is lost.
        delete m_device;
        auto *device = new FedDevice(this);
        device->open(QIODevice::ReadOnly);
        m_device = device;
        return device;
    }
    void stop() override
    {
        // Ends the device that start() returned, so callers must not keep that pointer; from here
        // on feed() and runningCaptures() pass the stream over.
        delete m_device;
        m_device = nullptr;
    }
    void reset() override { }
    FedDevice *device() const { return m_device; }
    QString name() const { return m_name; }

private:
    SyntheticAudioBackend *m_backend;
    QString m_name;
    QPointer<FedDevice> m_device;
};

class SyntheticPlaybackStream : public AudioPlaybackStream
{
public:
    SyntheticPlaybackStream(SyntheticAudioBackend *backend, const QString &name, QObject *parent)
        : AudioPlaybackStream(parent)
        , m_backend(backend)
        , m_name(name)
    {
    }
    void setBufferSize(int) override { }
    QIODevice *start() override
    {
        QMutexLocker lock(&m_backend->m_mutex);
        // setCaptureFails() has no effect here; only the general switch makes playback fail.
        if (m_backend->m_failOpen)
            return nullptr;
        SyntheticAudioBackend *backend = m_backend;
        const QString name = m_name;
        // The record is filed under the name copied here and grows across restarts and streams of
        // the same device. The lock is taken at write time, after start() has released its own.
        auto *device = new RecordingDevice(
            [backend, name](const QByteArray &data) {
                QMutexLocker recordLock(&backend->m_mutex);
                backend->m_played[name].append(data);
            },
            this);
        device->open(QIODevice::WriteOnly);
        return device;
    }
    int bytesFree() const override
    {
        QMutexLocker lock(&m_backend->m_mutex);
        return m_backend->m_bytesFree;
    }
    int periodSize() const override
    {
        QMutexLocker lock(&m_backend->m_mutex);
        return m_backend->m_periodSize;
    }

private:
    SyntheticAudioBackend *m_backend;
    QString m_name;
};

SyntheticAudioBackend::SyntheticAudioBackend() = default;
SyntheticAudioBackend::~SyntheticAudioBackend() = default;

// Changes only what devices() lists; streams can be created for names outside it.
void SyntheticAudioBackend::setDevices(AudioMode mode, const QStringList &names)
{
    QMutexLocker lock(&m_mutex);
    (mode == AudioMode::Input ? m_inputs : m_outputs) = names;
}

void SyntheticAudioBackend::setFailOpen(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_failOpen = fail;
}

void SyntheticAudioBackend::setCaptureFails(const QStringList &names)
{
    QMutexLocker lock(&m_mutex);
    m_captureFails = names;
}

void SyntheticAudioBackend::setFormatSupported(bool supported)
{
    QMutexLocker lock(&m_mutex);
    m_formatSupported = supported;
}

// Both figures stay until set again; writes do not use up the room. With 7680 bytes free and
// periods of 3840, PlaybackBuffer::play() would hand out up to two pieces in a pass.
void SyntheticAudioBackend::setPlaybackSpace(int bytesFree, int periodSize)
{
    QMutexLocker lock(&m_mutex);
    m_bytesFree = bytesFree;
    m_periodSize = periodSize;
}

QStringList SyntheticAudioBackend::captureOpens() const
{
    QMutexLocker lock(&m_mutex);
    return m_captureOpens;
}

void SyntheticAudioBackend::feed(const QString &deviceName, const QByteArray &pcm)
{
    // The lock is held only while collecting, since the readyRead() raised by feeding may lead
    // back into the backend.
    const QList<QObject *> streams = [this] {
        QMutexLocker lock(&m_mutex);
        QList<QObject *> list;
        for (const QPointer<QBuffer> &capture : m_captures) {
            if (capture)
                list.append(capture.data());
        }
        return list;
    }();
    for (QObject *object : streams) {
        // createCapture() makes each marker a child of its stream, which is why the parent can be
        // cast.
        auto *stream = static_cast<SyntheticCaptureStream *>(object->parent());
        if (stream && stream->name() == deviceName && stream->device())
            stream->device()->feed(pcm);
    }
}

int SyntheticAudioBackend::runningCaptures(const QString &deviceName) const
{
    QMutexLocker lock(&m_mutex);
    int running = 0;
    for (const QPointer<QBuffer> &capture : m_captures) {
        auto *stream = capture ? static_cast<SyntheticCaptureStream *>(capture->parent()) : nullptr;
        // Counts a stream from a successful start() until stop(), not by its mere existence.
        if (stream && stream->name() == deviceName && stream->device())
            ++running;
    }
    return running;
}

QByteArray SyntheticAudioBackend::played(const QString &deviceName) const
{
    QMutexLocker lock(&m_mutex);
    // An unknown name gives an empty array and leaves no entry behind.
    return m_played.value(deviceName);
}

QList<AudioDevice> SyntheticAudioBackend::devices(AudioMode mode) const
{
    QMutexLocker lock(&m_mutex);
    QList<AudioDevice> list;
    for (const QString &name : mode == AudioMode::Input ? m_inputs : m_outputs)
        list.append(AudioDevice {name, false});
    return list;
}

bool SyntheticAudioBackend::isFormatSupported(const AudioDevice &, AudioMode, const AudioFormat &) const
{
    QMutexLocker lock(&m_mutex);
    return m_formatSupported;
}

AudioFormat SyntheticAudioBackend::nearestFormat(const AudioDevice &, AudioMode,
                                                 const AudioFormat &format) const
{
    // Gives the request back unchanged, even while isFormatSupported() says no.
    return format;
}

AudioCaptureStream *SyntheticAudioBackend::createCapture(const AudioDevice &device, const AudioFormat &,
                                                         QObject *parent)
{
    auto *stream = new SyntheticCaptureStream(this, nameOf(device), parent);
    // A marker child lets the backend find the stream while it lives.
    auto *marker = new QBuffer(stream);
    QMutexLocker lock(&m_mutex);
    // Entries stay in the list: a destroyed stream takes its marker with it, the QPointer turns
    // null and the loops skip it.
    m_captures.append(marker);
    return stream;
}

AudioPlaybackStream *SyntheticAudioBackend::createPlayback(const AudioDevice &device, const AudioFormat &,
                                                           QObject *parent)
{
    return new SyntheticPlaybackStream(this, nameOf(device), parent);
}
