#pragma once

#include "AudioBackend.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class QIODevice;
class QTimer;

// The one microphone capture of the process, shared by both call directors.
// Capture runs in pull mode on the GUI thread and hands out PCM (48 kHz,
// stereo, 16-bit) through recorded(). Muting is stop() or setMuted(true); a
// muted microphone stays off when a call connects (startUnlessMuted) until
// the user unmutes it or the call ends (finishCall).
//
// A microphone that cannot be opened when a call wants it (there is no input
// device to open, or it refuses), or that goes away while the call records,
// makes the microphone unavailable (availabilityChanged(false)): the call
// goes on without it. Capture is tried again whenever the device list
// changes, and availabilityChanged(true) says when it records again.
class AudioInput : public QObject
{
    Q_OBJECT

public:
    // backend: where devices come from; null takes AudioBackend::system().
    explicit AudioInput(QObject *parent = nullptr, AudioBackend *backend = nullptr);
    ~AudioInput() override;

    bool micEnabled() const { return !m_device.isNull(); }
    bool isCapturing() const { return micEnabled(); }
    bool isMuted() const { return m_muted; }
    // False while capture is wanted but no microphone records.
    bool isAvailable() const { return m_available; }
    // The preferred device; empty means the system default.
    QString deviceName() const { return m_preferredInput; }

public Q_SLOTS:
    void start();
    void stop();
    void setAudioInput(const QString &audioInput);
    // The user's mute during a call: capture stops, or starts again when the
    // call has connected.
    void setMuted(bool muted);
    // A call has connected: capture starts unless the user muted it.
    void startUnlessMuted();
    // A call has ended: capture stops and the mute is forgotten.
    void finishCall();
    void processAudioInput();
    void deviceMonitor();

Q_SIGNALS:
    void recorded(QByteArray chunk);
    void captureStarted();
    void captureStopped();
    void availabilityChanged(bool available);
    void mutedChanged(bool muted);

private:
    AudioBackend *backend() const;
    void open();
    void close();
    void setAvailable(bool available);
    void setMutedFlag(bool muted);
    void captureFailed();

    AudioBackend *m_backend;
    QSharedPointer<AudioCaptureStream> m_input;
    QPointer<QIODevice> m_device;
    QString m_preferredInput;
    QTimer *m_monitor;
    // The input devices seen at the last check.
    QList<AudioDevice> m_remembered;
    bool m_muted = false;
    bool m_callLive = false; // a call has connected and not ended
    bool m_wanted = false; // capture should run (it may have failed)
    bool m_available = true;
    bool m_opening = false;
    bool m_waitingForBackend = false; // the audio module loads on a worker
};
