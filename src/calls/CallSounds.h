#pragma once

#include <QObject>

namespace Calls {

// The sounds of the call windows: one plays at a time, looped or once.
// The windows use MediaCallSounds; tests hand them a recorder.
class CallSounds : public QObject
{
    Q_OBJECT

public:
    enum class Sound { Ring, RingBack, Busy, CallEnd };
    enum class Playback { Looped, Once };
    Q_ENUM(Sound)
    Q_ENUM(Playback)

    using QObject::QObject;

    // Replaces whatever plays.
    virtual void play(Sound sound, Playback playback) = 0;
    virtual void stop() = 0;
    // Makes ahead what the first sound needs, so that it starts at once.
    virtual void prepare() { }
};

} // namespace Calls
