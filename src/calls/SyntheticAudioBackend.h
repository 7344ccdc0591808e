#pragma once

#include "AudioBackend.h"

#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QStringList>

class QBuffer;

// Audio devices without a sound card: named devices that tests choose, capture
// streams fed with PCM by the test, and playback streams that keep what they
// were given. Safe to use from the playback threads.
class SyntheticAudioBackend : public AudioBackend
{
public:
    SyntheticAudioBackend();
    ~SyntheticAudioBackend() override;

    void setDevices(AudioMode mode, const QStringList &names);
    // start() of later streams gives no device (a device that cannot be opened).
    void setFailOpen(bool fail);
    // Capture on these devices ("" the default) cannot be opened.
    void setCaptureFails(const QStringList &names);
    void setFormatSupported(bool supported);
    // What playback streams report; the default takes everything at once.
    void setPlaybackSpace(int bytesFree, int periodSize);

    // The devices capture was opened on, in order ("" is the default device).
    QStringList captureOpens() const;
    // Hands PCM to every running capture on the named device ("" default).
    void feed(const QString &deviceName, const QByteArray &pcm);
    int runningCaptures(const QString &deviceName) const;
    // Everything written to playback streams on the named device so far.
    QByteArray played(const QString &deviceName) const;

    QList<AudioDevice> devices(AudioMode mode) const override;
    bool isFormatSupported(const AudioDevice &device, AudioMode mode,
                           const AudioFormat &format) const override;
    AudioFormat nearestFormat(const AudioDevice &device, AudioMode mode,
                              const AudioFormat &format) const override;
    AudioCaptureStream *createCapture(const AudioDevice &device, const AudioFormat &format,
                                      QObject *parent) override;
    AudioPlaybackStream *createPlayback(const AudioDevice &device, const AudioFormat &format,
                                        QObject *parent) override;

private:
    friend class SyntheticCaptureStream;
    friend class SyntheticPlaybackStream;

    mutable QMutex m_mutex;
    QStringList m_inputs;
    QStringList m_outputs;
    bool m_failOpen = false;
    QStringList m_captureFails;
    bool m_formatSupported = true;
    int m_bytesFree = 1 << 20;
    int m_periodSize = 3840;
    QStringList m_captureOpens;
    QList<QPointer<QBuffer>> m_captures; // GUI thread only
    QHash<QString, QByteArray> m_played;
};
