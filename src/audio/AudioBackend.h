#pragma once

#include "AudioFormat.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

class QIODevice;

// Which way sound goes through a device.
enum class AudioMode { Input, Output };

// One audio device as the call code chooses it: by name, or the system's
// default when isDefault is set.
struct AudioDevice
{
    QString name;
    bool isDefault = false;

    bool operator==(const AudioDevice &other) const
    {
        return name == other.name && isDefault == other.isDefault;
    }
    bool operator!=(const AudioDevice &other) const { return !(*this == other); }
};

// A capture stream in pull mode: start() returns the device to read from
// (null when it cannot be opened), which signals readyRead. A stream whose
// device fails while it records (the device went away) tells the handler
// given to setFailureHandler, once.
class AudioCaptureStream : public QObject
{
public:
    using QObject::QObject;
    virtual void setNotifyInterval(int ms) = 0;
    virtual QIODevice *start() = 0;
    virtual void stop() = 0;
    virtual void reset() = 0;

    void setFailureHandler(std::function<void()> handler) { m_failed = std::move(handler); }

protected:
    void failed()
    {
        if (m_failed)
            std::exchange(m_failed, nullptr)();
    }

private:
    std::function<void()> m_failed;
};

// A playback stream in push mode: start() returns the device to write to
// (null when it cannot be opened).
class AudioPlaybackStream : public QObject
{
public:
    using QObject::QObject;
    virtual void setBufferSize(int bytes) = 0;
    virtual QIODevice *start() = 0;
    virtual int bytesFree() const = 0;
    virtual int periodSize() const = 0;
};

// Where the call code gets its devices and streams. The process uses the
// system's (Qt Multimedia's, from the audio module loaded when first asked
// for); tests install a synthetic one. The interfaces are header only, so
// that the module implements them without linking the program.
class AudioBackend
{
public:
    virtual ~AudioBackend() = default;

    virtual QList<AudioDevice> devices(AudioMode mode) const = 0;
    virtual bool isFormatSupported(const AudioDevice &device, AudioMode mode,
                                   const AudioFormat &format) const = 0;
    virtual AudioFormat nearestFormat(const AudioDevice &device, AudioMode mode,
                                      const AudioFormat &format) const = 0;
    // Streams are created with the given parent, on the caller's thread.
    virtual AudioCaptureStream *createCapture(const AudioDevice &device, const AudioFormat &format,
                                              QObject *parent)
        = 0;
    virtual AudioPlaybackStream *createPlayback(const AudioDevice &device, const AudioFormat &format,
                                                QObject *parent)
        = 0;

    // The last device of the list named name; the default device when none is.
    AudioDevice choose(AudioMode mode, const QString &name) const;

    // The process-wide backend: the system's unless a test installed one.
    static AudioBackend *system();
    // Tests: a backend of their own (not owned), or null for the system's again.
    static void install(AudioBackend *backend);
    // Whether system() answers without loading anything (a test's backend,
    // or the audio module already loaded or refused).
    static bool isReady();
    // Calls ready on context's thread (the main thread) once system() is
    // ready: at once when it is, else when the audio module, loaded on a
    // worker, is there; never when context is gone by then.
    static void whenReady(QObject *context, std::function<void()> ready);
    // Why system() has no devices: the audio module's failure when system()
    // is the module's and it could not be loaded; "" otherwise (also before
    // the module was first asked for).
    static QString unavailableReason();

    // The call audio format: 48 kHz, stereo, signed 16-bit little-endian PCM.
    static AudioFormat callFormat();
};
