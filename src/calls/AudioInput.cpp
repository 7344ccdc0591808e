#include "AudioInput.h"

#include "calls_logging.h"

AudioInput::AudioInput(QObject *parent)
    : QObject(parent)
{
}

void AudioInput::setAudioInput(QString deviceName)
{
    qCInfo(lcCalls) << Q_FUNC_INFO << deviceName;
    m_deviceName = std::move(deviceName);
    if (m_capturing) {
        stop();
        start();
    }
}

void AudioInput::start()
{
    qCInfo(lcCalls) << Q_FUNC_INFO << m_deviceName;
    m_capturing = true;
    Q_EMIT captureStarted();
}

void AudioInput::stop()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
    if (!m_capturing)
        return;
    m_capturing = false;
    Q_EMIT captureStopped();
}
