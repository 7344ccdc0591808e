#pragma once

#include "CallSounds.h"

#include <optional>

class SoundPlayer;

namespace Calls {

// The call sounds of our resources over one player of the audio system
// (volume 50), made for the first sound. A sound asked for before the audio
// module is loaded waits for it (loaded on a worker), so that asking never
// holds the window that asks.
class MediaCallSounds : public CallSounds
{
    Q_OBJECT

public:
    explicit MediaCallSounds(QObject *parent = nullptr);

    void play(Sound sound, Playback playback) override;
    void stop() override;
    void prepare() override;

    // Where each sound is.
    static QString urlOf(Sound sound);

private:
    struct Wanted
    {
        Sound sound;
        Playback playback;
    };

    // The player, once the module is loaded (asked for now when it is not).
    void makePlayer();
    void playWanted();

    SoundPlayer *m_player = nullptr;
    // What should play now (nothing once stopped).
    std::optional<Wanted> m_wanted;
    bool m_waitingForModule = false;
};

} // namespace Calls
