#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class AudioBackend;
class AudioCaptureStream;
class QIODevice;
class QTimer;

// The one microphone capture of the process, shared by both call directors.
// Capture runs in pull mode on the GUI thread and hands out PCM (48 kHz,
// stereo, 16-bit) through recorded(). Muting is stop(); a muted microphone
// stays off when a call connects (startUnlessMuted) until the user starts it
// again or the call ends (finishCall).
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
    // The preferred device; empty means the system default.
    QString deviceName() const { return m_preferredInput; }

public Q_SLOTS:
    void start();
    void stop();
    void setAudioInput(const QString &audioInput);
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

private:
    AudioBackend *backend() const;
    void open();
    void close();

    AudioBackend *m_backend;
    QSharedPointer<AudioCaptureStream> m_input;
    QPointer<QIODevice> m_device;
    QString m_preferredInput;
    QTimer *m_monitor;
    bool m_muted = false;
};
