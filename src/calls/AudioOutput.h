#pragma once

#include "AudioBackend.h"
#include "PlaybackBuffer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QIODevice;
class QThread;
class QTimer;

// Plays the decoded PCM of one call connection. The object lives on a thread
// of its own, reached only through the queued start() and write(); the
// buffering rules are PlaybackBuffer's. Create it without parent and end it
// with release(), which also stops and joins its thread.
class AudioOutput : public QObject
{
    Q_OBJECT

public:
    explicit AudioOutput(QObject *parent = nullptr, AudioBackend *backend = nullptr);
    ~AudioOutput() override;

    // Deletes the object on its thread and waits for the thread to end.
    static void release(AudioOutput *output);

public Q_SLOTS:
    void start(AudioDevice device, int timeToBuffer);
    // Starts on the device named so (the default one when none is), chosen
    // on the playback thread: the audio module, when not loaded yet, is
    // loaded there and never on the caller's.
    void startNamed(const QString &deviceName, int timeToBuffer);
    void write(QByteArray data);

Q_SIGNALS:
    void error(QString text);
    void outputChanged();

private:
    void startPrivate(const AudioDevice &device, int timeToBuffer);
    void writePrivate(const QByteArray &data);
    void verifyBuffer();
    void prePlay();
    void play();
    void deviceMonitor();
    AudioBackend *backend() const;

    AudioBackend *m_backend;
    QThread *m_thread;
    bool m_initialised = false;
    QPointer<AudioPlaybackStream> m_output;
    QPointer<QIODevice> m_device;
    PlaybackBuffer m_buffer;
    bool m_playPending = false;
    QElapsedTimer m_clock;
};
