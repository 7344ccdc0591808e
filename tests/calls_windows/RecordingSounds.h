#pragma once

#include "CallSounds.h"

#include <QList>
#include <QPair>

// The call windows' sounds as the tests hear them: what was played, looped
// or once, and each stop, in order.
class RecordingSounds : public Calls::CallSounds
{
public:
    using Sound = Calls::CallSounds::Sound;
    using Playback = Calls::CallSounds::Playback;

    struct Event
    {
        bool stop = false;
        Sound sound = Sound::Ring;
        Playback playback = Playback::Once;
        bool operator==(const Event &other) const
        {
            return stop == other.stop && (stop || (sound == other.sound && playback == other.playback));
        }
    };

    static Event played(Sound sound, Playback playback) { return Event {false, sound, playback}; }
    static Event stopped() { return Event {true, Sound::Ring, Playback::Once}; }

    void play(Sound sound, Playback playback) override { events.append(played(sound, playback)); }
    void stop() override { events.append(stopped()); }

    QList<Event> events;
};

Q_DECLARE_METATYPE(RecordingSounds::Event)
