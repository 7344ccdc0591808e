#pragma once

class AudioBackend;
class QObject;
class SoundPlayer;

// What the audio module gives the program: the devices and streams of the
// system and sound players. Header only, like the interfaces it hands out, so
// that the module needs no symbol of the program.
class AudioSystem
{
public:
    virtual ~AudioSystem() = default;

    // The process-wide devices and streams, owned by the system.
    virtual AudioBackend *backend() = 0;
    // A player at volume (0-100) owned by parent.
    virtual SoundPlayer *createSoundPlayer(int volume, QObject *parent) = 0;
};

// The module's one exported function, by this name; its interface version is
// part of the name.
extern "C" {
using AudioSystemEntry = AudioSystem *(*)();
}
#define QUORVEL_AUDIO_SYSTEM_ENTRY "quorvelAudioSystem2"
