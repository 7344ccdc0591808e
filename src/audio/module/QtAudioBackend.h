/*
 * Declares the backend that answers device and format queries and creates streams through Qt
 * Multimedia. It has no fields of its own, so calls depend only on their arguments and the devices
 * present.
 */
#pragma once

#include "AudioBackend.h"

// The devices and streams of Qt Multimedia.
class QtAudioBackend : public AudioBackend
{
public:
    QList<AudioDevice> devices(AudioMode mode) const override;
    bool isFormatSupported(const AudioDevice &device, AudioMode mode,
                           const AudioFormat &format) const override;
    AudioFormat nearestFormat(const AudioDevice &device, AudioMode mode,
                              const AudioFormat &format) const override;
    // The stream comes back not yet started and belongs to parent.
    AudioCaptureStream *createCapture(const AudioDevice &device, const AudioFormat &format,
                                      QObject *parent) override;
    AudioPlaybackStream *createPlayback(const AudioDevice &device, const AudioFormat &format,
                                        QObject *parent) override;
};
