#pragma once

#include <QObject>
#include <QString>

// The one microphone capture of the process, shared by both call directors.
// It keeps the chosen device and whether a capture runs; a device change
// during a capture restarts it on the new device.
class AudioInput : public QObject
{
    Q_OBJECT

public:
    explicit AudioInput(QObject *parent = nullptr);

    QString deviceName() const { return m_deviceName; }
    bool isCapturing() const { return m_capturing; }

public Q_SLOTS:
    void setAudioInput(QString deviceName);
    void start();
    void stop();

Q_SIGNALS:
    // The capture started (on deviceName()) or stopped.
    void captureStarted();
    void captureStopped();

private:
    QString m_deviceName;
    bool m_capturing = false;
};
