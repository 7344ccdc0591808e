#pragma once

#include "CallSounds.h"

class SoundPlayer;

namespace Calls {

// The call sounds of our resources over one player of the audio system
// (volume 50), made for the first sound: the audio module is not loaded
// before a call.
class MediaCallSounds : public CallSounds
{
    Q_OBJECT

public:
    explicit MediaCallSounds(QObject *parent = nullptr);

    void play(Sound sound, Playback playback) override;
    void stop() override;

    // Where each sound is.
    static QString urlOf(Sound sound);

private:
    SoundPlayer *m_player = nullptr;
};

} // namespace Calls
