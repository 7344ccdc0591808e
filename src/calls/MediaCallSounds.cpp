/*
 * Plays the call sounds through one SoundPlayer that is created once the audio module is loaded. A
 * request is first stored in m_wanted; it plays at once when the player exists, otherwise the load
 * callback picks it up. So the latest request wins, and a stop() during the wait leaves nothing to
 * play.
 */
#include "MediaCallSounds.h"

#include "AudioModule.h"
#include "AudioSystem.h"
#include "SoundPlayer.h"
#include "calls_logging.h"

#include <QUrl>

namespace Calls {

namespace {

constexpr int kVolume = 50;

} // namespace

MediaCallSounds::MediaCallSounds(QObject *parent)
    : CallSounds(parent)
{
}

QString MediaCallSounds::urlOf(Sound sound)
{
    switch (sound) {
    case Sound::Ring:
        return QStringLiteral("qrc:/mp3/ring.wav");
    case Sound::RingBack:
        return QStringLiteral("qrc:/mp3/tone.wav");
    case Sound::Busy:
        return QStringLiteral("qrc:/mp3/busy.wav");
    case Sound::CallEnd:
        return QStringLiteral("qrc:/mp3/call_end.wav");
    }
    return QString();
}

void MediaCallSounds::play(Sound sound, Playback playback)
{
    qCInfo(lcCallSounds) << Q_FUNC_INFO << urlOf(sound) << (playback == Playback::Looped);
    m_wanted = Wanted {sound, playback};
    if (m_player)
        playWanted();
    else
        makePlayer();
}

void MediaCallSounds::prepare()
{
    if (!m_player)
        makePlayer();
}

void MediaCallSounds::makePlayer()
{
    // One load request at a time: further play() or prepare() calls during the wait at most update
    // m_wanted, so a second player is not made.
    if (m_waitingForModule)
        return;
    // The window shows meanwhile; the sound follows once the module is loaded.
    m_waitingForModule = true;
    AudioModule::whenLoaded(this, [this](AudioSystem *system) {
        m_waitingForModule = false;
        m_player = system->createSoundPlayer(kVolume, this);
        for (Sound sound : {Sound::RingBack, Sound::Ring, Sound::Busy, Sound::CallEnd})
            m_player->prepare(QUrl(urlOf(sound)));
        // After a bare prepare() m_wanted is empty and this plays nothing.
        playWanted();
    });
}

void MediaCallSounds::playWanted()
{
    if (!m_wanted)
        return;
    m_player->play(QUrl(urlOf(m_wanted->sound)),
                   m_wanted->playback == Playback::Looped ? SoundPlayer::Repeat::Looped
                                                          : SoundPlayer::Repeat::Once);
}

void MediaCallSounds::stop()
{
    m_wanted.reset();
    if (m_player)
        m_player->stop();
}

} // namespace Calls

#include "moc_MediaCallSounds.cpp"
