/*
 * Implements the AudioBackend interface on Qt Multimedia. It keeps no state: a call resolves the
 * given device anew, falling back to the system default for an unknown name, and the streams it
 * creates are handed to the given parent.
 */
#pragma once

#include "AudioBackend.h"

// The devices and streams of Qt Multimedia.
class QtAudioBackend : public AudioBackend
{
public:
    QList<AudioDevice> devices(QAudio::Mode mode) const override;
    bool isFormatSupported(const AudioDevice &device, QAudio::Mode mode,
                           const QAudioFormat &format) const override;
    QAudioFormat nearestFormat(const AudioDevice &device, QAudio::Mode mode,
                               const QAudioFormat &format) const override;
    AudioCaptureStream *createCapture(const AudioDevice &device, const QAudioFormat &format,
                                      QObject *parent) override;
    AudioPlaybackStream *createPlayback(const AudioDevice &device, const QAudioFormat &format,
                                        QObject *parent) override;
};
